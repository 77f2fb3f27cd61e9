/*
 * Table tests for the rule that picks colour camera sources, and for the extra conditions a frame
 * must meet before it is demosaiced.
 */
#include <gtest/gtest.h>

#include "core/color/color_camera.h"

namespace {

struct SourceCase {
  const char* source;
  bool colour;
};

TEST(ColorCameraRule, SerialsEndingInAnOddDigitAreColour) {
  // The cases pin the type to exactly "vexa5u3mt9v022" before the first colon. The serial is
  // everything after that colon, so "a:7" counts as colour. A missing, empty or non-digit ending
  // counts as monochrome.
  const SourceCase cases[] = {
      {"vexa5u3mt9v022:SIM0003", true},  {"vexa5u3mt9v022:SIM0001", true}, {"vexa5u3mt9v022:9", true},
      {"vexa5u3mt9v022:SIM0004", false}, {"vexa5u3mt9v022:SIM000X", false}, {"vexa5u3mt9v022:", false},
      {"vexa5u3mt9v022", false},         {"othercam:SIM0003", false},        {"vexa5u3mt9v0223:SIM0003", false},
      {"", false},                        {"vexa5u3mt9v022:a:7", true},
  };
  for (const SourceCase& c : cases) EXPECT_EQ(isColorCameraSource(c.source), c.colour) << c.source;
}

TEST(ColorCameraRule, OnlyNonEmptyGrayFramesOfColourCamerasNeedDemosaicing) {
  // Each step changes one condition at a time: an empty image, a wrong format, then a monochrome
  // source.
  ImageFrame frame;
  frame.source = "vexa5u3mt9v022:SIM0001";
  EXPECT_FALSE(frameNeedsDemosaic(frame)) << "empty image";
  frame.image = Image::create(RGB24, 4, 4);
  EXPECT_FALSE(frameNeedsDemosaic(frame)) << "not GRAY8";
  frame.image = Image::create(GRAY8, 4, 4);
  EXPECT_TRUE(frameNeedsDemosaic(frame));
  frame.source = "vexa5u3mt9v022:SIM0002";
  EXPECT_FALSE(frameNeedsDemosaic(frame)) << "monochrome camera";
}

}  // namespace
