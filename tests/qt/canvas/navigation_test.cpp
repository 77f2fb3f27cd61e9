/*
 * Drives Std2DNavigationImpl through scripted mouse, wheel and touch input on a 1000 x 1000 pixel
 * viewport and checks the scene window it ends with. Table-driven cases give a start window and a
 * sequence of Input records, which feed replays, and compare the resulting window with the
 * expected one to within 1e-9. Separate tests cover the zoom-in limit, input before a viewport is
 * set, the pixel-to-scene mapping of an offset viewport, and touch taps, pans and pinches. Input
 * counts only after setViewport: before it, every input call returns false and the window stays
 * whole.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qt/canvas/std_2d_navigation.h"
#include "tests/support/log_capture.h"

namespace {

// Input in pixels of a 1000 x 1000 viewport at the widget origin, so pixel
// p is scene point p / 1000 of a whole-image window.
struct Input {
  // Selects which of feed's two navigator calls the record goes to.
  enum Kind { Mouse, Wheel } kind;
  int code;  // mouse code, or wheel delta
  int x, y;
};

Input press(int x, int y) { return {Input::Mouse, kMouseLeftPress, x, y}; }
Input release(int x, int y) { return {Input::Mouse, kMouseLeftRelease, x, y}; }
Input rightPress(int x, int y) { return {Input::Mouse, kMouseRightPress, x, y}; }
Input rightRelease(int x, int y) { return {Input::Mouse, kMouseRightRelease, x, y}; }
Input move(int x, int y) { return {Input::Mouse, kMouseMove, x, y}; }
// The delta is carried in code; in the cases below, positive deltas zoom in and negative ones zoom
// out.
Input wheelAt(int x, int y, int delta) { return {Input::Wheel, delta, x, y}; }

struct NavCase {
  const char* what;
  SceneWindow start;
  std::vector<Input> inputs;
  SceneWindow expected;
};

void feed(Std2DNavigationImpl& nav, const std::vector<Input>& inputs) {
  for (const Input& in : inputs) {
    // mouse takes the code first and wheel takes the delta third, so the one code field goes to a
    // different argument for each kind.
    if (in.kind == Input::Mouse)
      nav.mouse(in.code, in.x, in.y, 0);
    else
      nav.wheel(in.x, in.y, in.code, 0);
  }
}

class NavigationTest : public ::testing::TestWithParam<NavCase> {};

TEST_P(NavigationTest, WindowAfterInput) {
  const NavCase& c = GetParam();
  Std2DNavigationImpl nav;
  // The corners are inclusive: 0..999 is 1000 pixels a side, so pixel 500 is the middle of the
  // window.
  nav.setViewport(PixelRect{0, 0, 999, 999});
  nav.setWindow(c.start);
  feed(nav, c.inputs);
  const SceneWindow w = nav.window();
  EXPECT_NEAR(w.x0, c.expected.x0, 1e-9);
  EXPECT_NEAR(w.y0, c.expected.y0, 1e-9);
  EXPECT_NEAR(w.x1, c.expected.x1, 1e-9);
  EXPECT_NEAR(w.y1, c.expected.y1, 1e-9);
}

const SceneWindow kWhole{0, 0, 1, 1};
// kZoomed is 0.2 wide, so one pixel is 0.0002 scene units in it and pixel 500 is still scene 0.5.
const SceneWindow kZoomed{0.4, 0.4, 0.6, 0.6};

INSTANTIATE_TEST_SUITE_P(
    Cases, NavigationTest,
    ::testing::Values(
        NavCase{"wheel_forward_at_centre", kWhole, {wheelAt(500, 500, 120)}, {0.1, 0.1, 0.9, 0.9}},
        NavCase{"wheel_back_from_there", {0.1, 0.1, 0.9, 0.9}, {wheelAt(500, 500, -120)}, {0.02, 0.02, 0.98, 0.98}},
        NavCase{"wheel_back_on_whole_image", kWhole, {wheelAt(500, 500, -120)}, kWhole},
        NavCase{"wheel_about_the_cursor", kWhole, {wheelAt(0, 0, 120)}, {0, 0, 0.8, 0.8}},
        NavCase{"band_right_and_down_zooms_to_it", kWhole, {press(200, 200), move(600, 400), release(600, 400)},
                {0.2, 0.1, 0.6, 0.5}},
        NavCase{"band_right_and_up_zooms_in", kWhole, {press(500, 500), move(700, 300), release(700, 300)},
                {0.25, 0.25, 0.75, 0.75}},
        NavCase{"band_left_and_down_zooms_out", kZoomed, {press(500, 500), release(300, 700)}, {0.3, 0.3, 0.7, 0.7}},
        NavCase{"band_left_and_up_resets", kZoomed, {press(500, 500), release(300, 300)}, kWhole},
        NavCase{"click_resets", kZoomed, {press(500, 500), release(500, 500)}, kWhole},
        NavCase{"right_drag_pans", kZoomed, {rightPress(500, 500), move(400, 450), rightRelease(400, 450)},
                {0.42, 0.41, 0.62, 0.61}},
        NavCase{"pan_stops_at_the_right_edge", kZoomed, {rightPress(500, 500), move(-5000, 500)},
                {0.8, 0.4, 1.0, 0.6}},
        NavCase{"pan_stops_at_the_top_edge", kZoomed, {rightPress(500, 500), move(500, 9000)},
                {0.4, 0.0, 0.6, 0.2}},
        NavCase{"wheel_ignored_while_dragging", kZoomed, {rightPress(500, 500), wheelAt(500, 500, 120)}, kZoomed},
        NavCase{"wheel_ignored_while_banding", kWhole, {press(100, 100), wheelAt(500, 500, 120)}, kWhole},
        NavCase{"window_rules_shift_a_set_window_inside", {-0.2, 0.5, 0.3, 1.5}, {}, {0, 0, 0.5, 1}},
        NavCase{"window_rules_enforce_a_minimum", {0.5, 0.5, 0.5, 0.5}, {}, {0.5, 0.5, 0.51, 0.51}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Navigation, ZoomingInStopsBeforeTheWindowGetsNarrowerThanOnePercent) {
  Std2DNavigationImpl nav;
  nav.setViewport(PixelRect{0, 0, 999, 999});
  for (int i = 0; i < 100; ++i) nav.wheel(500, 500, 120, 0);
  const double width = nav.window().x1 - nav.window().x0;
  EXPECT_GE(width, 0.01);
  // Each forward step shrinks the width by 0.8 (0.8^20 is about 0.0115 and 0.8^21 about 0.0092);
  // these two bounds accept any final width from 0.01 up to just under 0.0125.
  EXPECT_LT(width * 0.8, 0.01);
  EXPECT_NEAR(nav.window().y1 - nav.window().y0, width, 1e-12);
}

TEST(Navigation, InputIsIgnoredUntilTheViewportIsKnown) {
  Std2DNavigationImpl nav;
  EXPECT_FALSE(nav.wheel(500, 500, 120, 0));
  EXPECT_FALSE(nav.mouse(kMouseLeftPress, 10, 10, 0));
  EXPECT_FALSE(nav.touch({{0, 10, 10}}));
  // The window is left at the whole image, which is where a new navigator starts.
  EXPECT_EQ(nav.window(), kWhole);
}

// The viewport need not start at the widget origin nor be square.
TEST(Navigation, PixelsMapThroughTheViewportRectangle) {
  Std2DNavigationImpl nav;
  nav.setViewport(PixelRect{100, 50, 499, 249});  // 400 x 200
  double sx = 0, sy = 0;
  // (300 - 100) / 400 and (150 - 50) / 200: the offset is taken from the rectangle's left and top,
  // and the division is by the inclusive size.
  nav.pixelToScene(300, 150, sx, sy);
  EXPECT_DOUBLE_EQ(sx, 0.5);
  EXPECT_DOUBLE_EQ(sy, 0.5);
}

class TouchNavigationTest : public ::testing::Test {
 protected:
  void SetUp() override { nav.setViewport(PixelRect{0, 0, 999, 999}); }
  // One finger goes down, makes a small move, and then an empty touch list lifts every finger.
  void tap(float x, float y) {
    nav.touch({{1, x, y}});
    nav.touch({{1, x + 3, y - 2}});  // within the 10 pixel slop
    nav.touch({});
  }
  Std2DNavigationImpl nav;
};

TEST_F(TouchNavigationTest, DoubleTapZoomsInAboutTheTapAndReportsIt) {
  LogCapture log;
  tap(250, 250);
  EXPECT_EQ(nav.window(), kWhole);
  tap(260, 240);  // the position is where the first finger went down
  // The report gives the pixel position, then its scene point.
  EXPECT_EQ(log.text(), "260 240 0.26 0.24\n");
  // The window halves about 0.26, 0.24: x0 = 0.26 - 0.26 x 0.5 = 0.13, and x1 = 0.13 + 0.5.
  EXPECT_NEAR(nav.window().x0, 0.13, 1e-9);
  EXPECT_NEAR(nav.window().y0, 0.12, 1e-9);
  EXPECT_NEAR(nav.window().x1, 0.63, 1e-9);
  // The pair is consumed: a third tap starts a new pair.
  const SceneWindow after = nav.window();
  tap(500, 500);
  EXPECT_EQ(nav.window(), after);
}

TEST_F(TouchNavigationTest, MovingFingerIsNoTapButPans) {
  nav.setWindow(kZoomed);
  nav.touch({{1, 500, 500}});
  nav.touch({{1, 505, 500}});
  EXPECT_EQ(nav.window(), kZoomed) << "within the slop nothing moves";
  // Past the slop, the pan is measured from where the finger went down: 100 pixels of a 0.2-wide
  // window is 0.02.
  nav.touch({{1, 400, 500}});
  nav.touch({});
  EXPECT_NEAR(nav.window().x0, 0.42, 1e-9);
  nav.touch({{1, 500, 500}});
  nav.touch({});
  EXPECT_NEAR(nav.window().x0, 0.42, 1e-9) << "a lone tap does nothing";
}

TEST_F(TouchNavigationTest, PinchScalesTheStartWindowAboutTheFirstFinger) {
  nav.touch({{1, 200, 200}});
  nav.touch({{1, 200, 200}, {2, 300, 200}});
  nav.touch({{1, 200, 200}, {2, 400, 200}});  // twice the distance: half the window
  // The first finger stays fixed at scene 0.2: halving gives 0.2 - 0.2 x 0.5 = 0.1 and 0.1 + 0.5 =
  // 0.6.
  EXPECT_NEAR(nav.window().x0, 0.1, 1e-9);
  EXPECT_NEAR(nav.window().y0, 0.1, 1e-9);
  EXPECT_NEAR(nav.window().x1, 0.6, 1e-9);
  nav.touch({{1, 200, 200}, {2, 300, 200}});  // back to the start distance
  // Scaling is applied to the window from the pinch start, so going back to the start distance
  // restores that window exactly instead of compounding.
  EXPECT_EQ(nav.window(), kWhole);
  nav.touch({});
}

}  // namespace
