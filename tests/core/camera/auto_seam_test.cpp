// Automatic seam calibration against the simulated camera: a calibration put
// wrong on purpose is brought back to the camera's true geometry from the
// live picture, on the built-in scene and on real photographs, grey and
// colour; what happens to seams the search cannot decide; a camera that
// sends no pictures.

#include <cstdio>
#include <string>
#include <vector>

#include "core/camera/auto_seam_calibration.h"
#include "core/device/pano_calib.h"
#include "tests/core/camera/camera_fixture.h"
#include "tests/support/pump.h"
#include "tests/support/temp_home.h"

using DeviceInterfaces::PanoCalibImpl;

namespace {

// Photographs shipped by the Debian package lomiri-wallpapers-16.04.
constexpr char kMountains[] = "/usr/share/backgrounds/aitzgorri_by_Aitzol_Berasategi.jpg";
constexpr char kPeaks[] = "/usr/share/backgrounds/picosdeeuropa_by_Aitzol_Berasategi.jpg";
constexpr char kStream[] = "/usr/share/backgrounds/life_by_Aitzol_Berasategi.jpg";

// The geometry's seams put wrong by up to 40 columns and 12 rows.
std::vector<std::int32_t> wrongPreset(const SimGeometry& g) {
  // Per seam, the overlap (x) moves by dx and the offset (y) by dy, giving eight values laid out
  // x0,y0,x1,y1,... like one preset.
  const int dx[4] = {40, -40, 26, -33}, dy[4] = {-12, 12, -7, 9};
  std::vector<std::int32_t> p;
  for (int s = 0; s < 4; ++s) {
    // Example: seam 0 becomes overlap+40 and offset-12.
    p.push_back(g.overlap[s] + dx[s]);
    p.push_back(g.offset[s] + dy[s]);
  }
  return p;
}

// Repeats one preset three times, so all three presets of the record hold the same wrong values
// whichever one is active.
std::vector<std::int32_t> threeTimes(const std::vector<std::int32_t>& preset) {
  std::vector<std::int32_t> all;
  for (int i = 0; i < 3; ++i) all.insert(all.end(), preset.begin(), preset.end());
  return all;
}

class AutoSeamTest : public CameraTest {};

TEST_F(AutoSeamTest, BringsAWrongCalibrationBackToTheCameraGeometry) {
  struct Case {
    const char* name;
    char lastDigit;
    const char* scene;
  };
  for (const Case& c : {Case{"built-in scene, grey", '2', ""}, Case{"built-in scene, colour", '1', ""},
                        Case{"mountains, colour", '3', kMountains}, Case{"peaks, grey", '4', kPeaks},
                        Case{"stream, colour", '5', kStream}}) {
    SCOPED_TRACE(c.name);
    const SimGeometry truth;
    // The wrong record goes into the EEPROM at address 16 before opening, so the camera loads it
    // as its calibration.
    plugCamera(c.lastDigit, c.scene)->setEeprom(16, recordBytes(0, threeTimes(wrongPreset(truth))));
    ASSERT_TRUE(openCamera());
    ASSERT_TRUE(waitReady());
    {
      auto calib = iface<PanoCalibImpl>();
      AutoSeamCalibration run(DeviceRef::share(device()));
      // Allows up to 30000 ms of ticks for the run over the live frames.
      ASSERT_TRUE(tickUntil([&] { return run.done().value(); }, 30000));
      ASSERT_EQ(run.outcome().error, "");
      ASSERT_EQ(run.outcome().seams.size(), 4u);
      for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE("seam " + std::to_string(s));
        const AutoSeamCalibration::Seam& seam = run.outcome().seams[s];
        EXPECT_TRUE(seam.finding.found) << seam.finding.reason;
        // The calibration interface must now hold the true geometry: index 0 is the seam's
        // overlap, index 1 its offset.
        EXPECT_EQ(calib->value(s, 0).value(), truth.overlap[s]);
        EXPECT_EQ(calib->value(s, 1).value(), truth.offset[s]);
        EXPECT_EQ(seam.newX, truth.overlap[s]);
        // oldX is the value the run started from, entry 2*s of the wrong preset.
        EXPECT_EQ(seam.oldX, wrongPreset(truth)[2 * s]);
        std::printf("[ seams    ] %-24s seam %d: x %4d -> %4d (true %4d)  y %4d -> %4d (true %4d)  score %.3f\n",
                    c.name, s, seam.oldX, seam.newX, truth.overlap[s], seam.oldY, seam.newY, truth.offset[s],
                    seam.finding.score);
      }
      // Into the active preset, in memory: nothing is saved.
      EXPECT_EQ(readI32(camera_->eeprom(16, 108), 8), wrongPreset(truth)[0]);
    }
    // Unplugs this camera and waits for its device to go before the next case plugs a fresh one;
    // when gtest calls TearDown again after the test, camera_ is already null.
    TearDown();
  }
}

TEST_F(AutoSeamTest, UndecidedSeamsKeepTheirValuesAndTheOthersChainFromThem) {
  // Builds a SeamFinding; an undecided one gets a reason text.
  auto finding = [](bool found, int overlap, int shift) {
    SeamFinding f;
    f.found = found;
    f.overlap = overlap;
    f.shift = shift;
    if (!found) f.reason = "too little texture";
    return f;
  };
  const SeamFinding found0 = finding(true, 96, 14), undecided = finding(false, 0, 0);
  const SeamFinding found2 = finding(true, 88, 16), found3 = finding(true, 104, -4);
  const std::vector<int> current = {10, 1, 20, 2, 30, 3, 40, 4};
  // Each new y is the seam's shift plus the next seam's new y. Seam 3 gets -4, seam 2 gets 16 + -4
  // = 12, seam 1 is undecided and keeps 2, and seam 0 gets 14 + 2 = 16. Each x is the found
  // overlap, or the old value when undecided.
  EXPECT_EQ(AutoSeamCalibration::apply(current, {found0, undecided, found2, found3}),
            (std::vector<int>{96, 16, 20, 2, 88, 12, 104, -4}));
  // With nothing decided, the values come back unchanged.
  EXPECT_EQ(AutoSeamCalibration::apply(current, {undecided, undecided, undecided, undecided}), current);
  // The last seam's y is relative to the reference picture itself.
  EXPECT_EQ(AutoSeamCalibration::apply(current, {undecided, undecided, undecided, found3}),
            (std::vector<int>{10, 1, 20, 2, 30, 3, 104, -4}));
}

TEST_F(AutoSeamTest, FeaturelessPicturesLeaveTheCalibrationAlone) {
  // The camera looks at a picture file of one grey.
  const std::string flat = testHome() + "/flat.pgm";
  {
    // Writes a binary PGM (P5) of 64 by 16 pixels, all of value 128, so the search has no texture
    // to match.
    std::FILE* f = std::fopen(flat.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fprintf(f, "P5\n64 16\n255\n");
    for (int i = 0; i < 64 * 16; ++i) std::fputc(128, f);
    std::fclose(f);
  }
  // The file is passed as the scene; '2' is an even last digit, so the camera is grey.
  plugCamera('2', flat);
  ASSERT_TRUE(openCamera());
  ASSERT_TRUE(waitReady());
  auto calib = iface<PanoCalibImpl>();
  // Samples seam 0's overlap and seam 2's offset to compare after the run.
  const std::vector<int> before = {calib->value(0, 0).value(), calib->value(2, 1).value()};

  AutoSeamCalibration run(DeviceRef::share(device()));
  ASSERT_TRUE(tickUntil([&] { return run.done().value(); }, 30000));
  EXPECT_EQ(run.outcome().error, "");
  // There is no error, yet no seam is found: each seam keeps its old x and y and carries a reason.
  EXPECT_EQ(run.outcome().found(), 0);
  for (const AutoSeamCalibration::Seam& seam : run.outcome().seams) {
    EXPECT_FALSE(seam.finding.reason.empty());
    EXPECT_EQ(seam.newX, seam.oldX);
    EXPECT_EQ(seam.newY, seam.oldY);
  }
  EXPECT_EQ((std::vector<int>{calib->value(0, 0).value(), calib->value(2, 1).value()}), before);
}

TEST_F(AutoSeamTest, ACameraThatSendsNoPicturesEndsTheRun) {
  plugCamera();
  ASSERT_TRUE(openCamera());
  ASSERT_TRUE(waitReady());
  DeviceRef device = DeviceRef::share(this->device());
  // Unplugs after the device is open; the loop waits until the held device no longer serves the
  // calibration interface.
  camera_->unplug();
  ASSERT_TRUE(tickUntil([&] { return !getInterface<PanoCalibImpl>(device.get()); }));
  // Starts a run on the unplugged device wanting kFrames frames; it ends with the too-few-pictures
  // error and no seams.
  AutoSeamCalibration run(device, AutoSeamCalibration::kFrames, 300000);
  ASSERT_TRUE(tickUntil([&] { return run.done().value(); }));
  EXPECT_EQ(run.outcome().error, "the camera sent too few pictures");
  EXPECT_TRUE(run.outcome().seams.empty());

  // A run without a device is done at once, with the error "no camera".
  AutoSeamCalibration none{DeviceRef()};
  EXPECT_TRUE(none.done().value());
  EXPECT_EQ(none.outcome().error, "no camera");
}

}  // namespace
