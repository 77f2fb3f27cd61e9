// The picture pixel under a widget pixel, the zoom and the 1:1 window, for a
// 3760 x 480 panorama in an 800 x 600 view (drawn full width: 800 x 102
// pixels, rows 249 to 350 of the view, 4.7 picture pixels a screen pixel).

#include <gtest/gtest.h>

#include "qt/canvas/canvas_pick.h"

namespace {

constexpr int kPicW = 3760;
constexpr int kPicH = 480;
const PixelRect kView{0, 0, 799, 599};

struct PickCase {
  const char* what;
  PixelRect view;
  SceneWindow window;
  double px, py;
  bool inside;
  int x, y;
};

TEST(CanvasPick, FindsThePicturePixelThroughTheWindow) {
  const double top = 300 - 800.0 * kPicH / kPicW / 2;  // first row of the picture on screen
  const SceneWindow fit{};
  const SceneWindow rightHalf{0.5, 0.25, 1, 0.75};  // zoomed in by 2 on the right half
  const PixelRect offset{100, 50, 899, 649};       // the same view, moved in the widget
  for (const PickCase& c : {
           PickCase{"top-left corner", kView, fit, 0, top + 0.01, true, 0, 0},
           PickCase{"centre", kView, fit, 400, 300, true, 1880, 240},
           PickCase{"last column", kView, fit, 799.99, 300, true, 3759, 240},
           PickCase{"above the picture", kView, fit, 400, top - 1, false, 0, 0},
           PickCase{"below the picture", kView, fit, 400, 600 - top + 1, false, 0, 0},
           PickCase{"zoomed: left edge is the middle column", kView, rightHalf, 0, 300, true, 1880, 240},
           PickCase{"zoomed: a quarter in", kView, rightHalf, 200, 300, true, 2350, 240},
           PickCase{"view offset in the widget", offset, fit, 500, 350, true, 1880, 240},
           PickCase{"left of an offset view", offset, fit, 99, 350, false, 0, 0},
       }) {
    SCOPED_TRACE(c.what);
    int x = -1, y = -1;
    ASSERT_EQ(picturePixelAt(c.view, c.window, kPicW, kPicH, c.px, c.py, x, y), c.inside);
    if (!c.inside) continue;
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
  int x = 0, y = 0;
  EXPECT_FALSE(picturePixelAt(kView, SceneWindow{}, 0, 0, 1, 1, x, y)) << "no picture";
  EXPECT_FALSE(picturePixelAt(PixelRect{}, SceneWindow{}, kPicW, kPicH, 1, 1, x, y)) << "no view";
}

TEST(CanvasPick, ZoomAndOneToOne) {
  EXPECT_NEAR(zoomPercent(kView, SceneWindow{}, kPicW), 100.0 * 800 / kPicW, 1e-9);
  EXPECT_NEAR(zoomPercent(kView, SceneWindow{0.5, 0.25, 1, 0.75}, kPicW), 200.0 * 800 / kPicW, 1e-9);
  EXPECT_EQ(zoomPercent(kView, SceneWindow{}, 0), 0);

  const SceneWindow one = oneToOneWindow(kView, SceneWindow{0.2, 0.2, 0.6, 0.6}, kPicW);
  EXPECT_NEAR(zoomPercent(kView, one, kPicW), 100, 1e-9);
  EXPECT_NEAR((one.x0 + one.x1) / 2, 0.4, 1e-12) << "about the centre";
  EXPECT_NEAR((one.y0 + one.y1) / 2, 0.4, 1e-12);
  EXPECT_NEAR(one.x1 - one.x0, one.y1 - one.y0, 1e-12) << "square";
}

}  // namespace
