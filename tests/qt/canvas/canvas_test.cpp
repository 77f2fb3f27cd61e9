/*
 * Exercises Canvas3D on screen: named views placed by fractions of the widget and eased toward
 * their targets, and input fanned out to every delegate with numeric event codes and modifier
 * bits. It also covers image rendering through a navigator's window, and the GL hooks that let a
 * worker thread read textures back. The fixture shows a 400 x 300 canvas before each test. render
 * paints one frame and reads it back, so colours can be checked pixel by pixel.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QTouchDevice>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/async/value_future.h"
#include "core/gl/gl_hooks.h"
#include "qt/canvas/canvas3d.h"
#include "qt/canvas/complex_image_render.h"
#include "qt/canvas/std_2d_navigation.h"
#include "tests/support/qt_pump.h"
#include "tests/support/widget_input.h"

namespace {

// Test homes come and go; a GL shader cache in the first one would not.
const bool kNoShaderCache = qputenv("MESA_SHADER_CACHE_DISABLE", "true");

// Writes down every call it receives, tagged with its name.
class RecordingDelegate : public CanvasDelegateImpl {
 public:
  // kind goes to CanvasDelegateImpl and tag prefixes each log line. log is borrowed, so it must
  // outlive the delegate.
  RecordingDelegate(const char* kind, std::string tag, std::vector<std::string>* log)
      : CanvasDelegateImpl(kind), tag_(std::move(tag)), log_(log) {}
  // Logs the event code, position and modifier bits, then returns true. The input test still
  // expects every later delegate to receive the same event.
  bool mouse(int code, int x, int y, int modifiers) override {
    log_->push_back(tag_ + " mouse " + std::to_string(code) + " " + std::to_string(x) + " " + std::to_string(y) +
                    " " + std::to_string(modifiers));
    return true;
  }
  bool wheel(int x, int y, int delta, int modifiers) override {
    log_->push_back(tag_ + " wheel " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(delta) +
                    " " + std::to_string(modifiers));
    return true;
  }
  // key and touch return false, unlike mouse and wheel.
  bool key(int key, int modifiers) override {
    log_->push_back(tag_ + " key " + std::to_string(key) + " " + std::to_string(modifiers));
    return false;
  }
  bool touch(const TouchPoints& points) override {
    std::string s = tag_ + " touch";
    // Each point's position is cut to whole pixels. A frame in which every point is released logs
    // the tag alone.
    for (const TouchPoint& p : points) s += " " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
    log_->push_back(s);
    return false;
  }

 private:
  std::string tag_;
  std::vector<std::string>* log_;
};

GLTextureImageRef solidTexture(int w, int h, QRgb colour);

class CanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    canvas.resize(400, 300);
    // An assertion in SetUp stops the test when the canvas cannot be shown.
    ASSERT_TRUE(showExposed(canvas));
  }

  // Paints now and reads the frame back.
  QImage render() {
    canvas.updateGL();
    return canvas.grabFrameBuffer();
  }

  Canvas3D canvas;
};

TEST_F(CanvasTest, ViewsAreNamedOrderedAndPlacedByFractions) {
  const int view = canvas.addView();
  EXPECT_EQ(view, 1) << "view 0 is the canvas's own";
  EXPECT_EQ(canvas.viewName(0), "tile0");
  EXPECT_EQ(canvas.viewName(view), "tile1");
  EXPECT_EQ(canvas.viewName(canvas.addView("named")), "named");

  canvas.setViewport(view, 0.5, 0, 1, 0.5);
  canvas.resize(401, 301);  // a resize jumps to the target
  ASSERT_TRUE(pumpUntil([&] { return canvas.viewRect(view) == PixelRect{200, 0, 399, 149}; }))
      << canvas.viewRect(view).x1 << " " << canvas.viewRect(view).x2;
  EXPECT_EQ(canvas.viewRect(0), (PixelRect{0, 0, 400, 300}));

  // Without a resize the rectangle glides there, and arrives exactly.
  canvas.setViewport(view, 0, 0, 1, 1);
  ASSERT_TRUE(pumpUntil([&] { return canvas.viewRect(view) == PixelRect{0, 0, 400, 300}; }));
}

struct SmoothCase {
  PixelRect from, to;
};

TEST(CanvasView, SmoothingMovesAFifthOfTheWayAndArrives) {
  // The fifth is the double 1 - 0.8, a hair below 0.2: x1 0 -> floor(19.99..)
  // = 19, y1 0 -> 9, width 100 -> 120, height 100 -> 100.
  const PixelRect step = smoothRectStep(PixelRect{0, 0, 99, 99}, PixelRect{100, 50, 299, 149});
  // Right and bottom follow as x1 + width - 1 and y1 + height - 1, so 19 + 120 - 1 = 138 and 9 +
  // 100 - 1 = 108.
  EXPECT_EQ(step, (PixelRect{19, 9, 138, 108}));
  // Three cases: growing from an empty rectangle, shrinking to a tiny one, and closing a 4-pixel
  // gap, a fifth of which is under one pixel. Each must reach its target exactly within 200 steps.
  for (const SmoothCase& c : {SmoothCase{{0, 0, -1, -1}, {0, 0, 999, 599}}, SmoothCase{{10, 10, 500, 500}, {0, 0, 3, 3}},
                              SmoothCase{{0, 0, 995, 599}, {0, 0, 999, 599}}}) {
    PixelRect r = c.from;
    int steps = 0;
    while (r != c.to && steps < 200) r = smoothRectStep(r, c.to), ++steps;
    EXPECT_EQ(r, c.to) << "after " << steps << " steps";
  }
}

TEST_F(CanvasTest, InputReachesEveryDelegateWithCodesAndModifiers) {
  std::vector<std::string> log;
  const int view = canvas.addView();
  // Two delegates go on the new view and one on view 0. The expected log lists a3 first, then a2,
  // then view 0's b2.
  canvas.addDelegate(view, makeValueFuture<CanvasDelegates>(
                               {std::make_shared<RecordingDelegate>("c2d", "a2", &log),
                                std::make_shared<RecordingDelegate>("c3d", "a3", &log)}));
  canvas.addDelegate(0, makeValueFuture<CanvasDelegates>({std::make_shared<RecordingDelegate>("c2d", "b2", &log)}));

  QTest::mousePress(&canvas, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, QPoint(10, 20));
  // Codes in this log: move 1, presses 2 to 4 and releases 8 to 10 for the left, middle and right
  // buttons, and double click 7. Modifier bits are Ctrl 1, Alt 2 and Shift 4, so Ctrl with Shift
  // gives 5.
  EXPECT_EQ(log, (std::vector<std::string>{"a3 mouse 2 10 20 5", "a2 mouse 2 10 20 5", "b2 mouse 2 10 20 5"}));

  // Each case sends one QTest mouse event and only needs view 0's delegate line to appear
  // somewhere in the log.
  struct Click {
    void (*send)(QWidget*, Qt::MouseButton, Qt::KeyboardModifiers, QPoint, int);
    Qt::MouseButton button;
    Qt::KeyboardModifiers mods;
    std::string expected;
  } clicks[] = {
      {QTest::mouseRelease, Qt::LeftButton, Qt::NoModifier, "b2 mouse 8 10 20 0"},
      {QTest::mousePress, Qt::MiddleButton, Qt::AltModifier, "b2 mouse 3 10 20 2"},
      {QTest::mouseRelease, Qt::MiddleButton, Qt::NoModifier, "b2 mouse 9 10 20 0"},
      {QTest::mousePress, Qt::RightButton, Qt::NoModifier, "b2 mouse 4 10 20 0"},
      {QTest::mouseRelease, Qt::RightButton, Qt::NoModifier, "b2 mouse 10 10 20 0"},
      {QTest::mouseDClick, Qt::RightButton, Qt::NoModifier, "b2 mouse 7 10 20 0"},
  };
  for (const Click& c : clicks) {
    log.clear();
    // The last argument, -1, is QTest's delay, meaning its default.
    c.send(&canvas, c.button, c.mods, QPoint(10, 20), -1);
    ASSERT_FALSE(log.empty());
    // QTest's double click also sends press and release: look for the code.
    EXPECT_NE(std::find(log.begin(), log.end(), c.expected), log.end()) << c.expected;
  }

  log.clear();
  QTest::mousePress(&canvas, Qt::BackButton, Qt::NoModifier, QPoint(10, 20));
  EXPECT_TRUE(log.empty()) << "other buttons are ignored";

  log.clear();
  sendMouseMove(&canvas, QPoint(30, 40));
  EXPECT_EQ(log, (std::vector<std::string>{"a3 mouse 1 30 40 0", "a2 mouse 1 30 40 0", "b2 mouse 1 30 40 0"}));

  log.clear();
  // A wheel event of -120 with Shift, built by hand. Only the last log line, view 0's, is checked.
  QWheelEvent wheel(QPointF(5, 6), canvas.mapToGlobal(QPoint(5, 6)), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::ShiftModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&canvas, &wheel);
  EXPECT_EQ(log.back(), "b2 wheel 5 6 -120 4");

  log.clear();
  QTest::keyClick(&canvas, Qt::Key_A, Qt::AltModifier);
  // Key codes are Qt's own key values, and Alt is bit 2.
  EXPECT_EQ(log.back(), "b2 key " + std::to_string(int(Qt::Key_A)) + " 2");

  log.clear();
  // Three touch frames: one point presses, then it moves while a second presses, then both
  // release. Each frame is expected to reach all three delegates in the same order as the mouse
  // events.
  QTouchDevice* device = QTest::createTouchDevice();
  QTest::touchEvent(&canvas, device).press(0, QPoint(50, 60), &canvas);
  QTest::touchEvent(&canvas, device).move(0, QPoint(55, 60), &canvas).press(1, QPoint(80, 90), &canvas);
  QTest::touchEvent(&canvas, device).release(0, QPoint(55, 60), &canvas).release(1, QPoint(80, 90), &canvas);
  EXPECT_EQ(log, (std::vector<std::string>{"a3 touch 50,60", "a2 touch 50,60", "b2 touch 50,60",
                                           "a3 touch 55,60 80,90", "a2 touch 55,60 80,90", "b2 touch 55,60 80,90",
                                           "a3 touch", "a2 touch", "b2 touch"}));
}

// A solid texture with `regions`, uploaded through the canvas's context.
GLTextureImageRef solidTexture(int w, int h, QRgb colour) {
  // Rows lie stride bytes apart, and each pixel holds three bytes in red, green, blue order.
  Image image = Image::create(RGB24, w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = image.plane(0) + y * image.stride(0) + x * 3;
      p[0] = std::uint8_t(qRed(colour));
      p[1] = std::uint8_t(qGreen(colour));
      p[2] = std::uint8_t(qBlue(colour));
    }
  GLTextureImageRef t = GLTextureImage::create();
  t->upload(*image.local());
  return t;
}

TEST(CanvasRender, WidePanoramaIsABandAcrossTheFullWidthWithSquareTexels) {
  // At full width the picture is 1000 x 475 / 3360 = 141.4 rows high in a 600-row view, a scale of
  // 0.2356.
  EXPECT_NEAR(ComplexImageRenderImpl::verticalScale(3360, 475, 1000, 600), 0.2356, 0.0001);
  Canvas3D canvas;
  canvas.resize(1000, 600);
  ASSERT_TRUE(showExposed(canvas));
  const int view = canvas.addView();
  canvas.setViewport(view, 0, 0, 1, 1);
  canvas.addNavigator(view);
  auto textures = makeValueFuture<GLTextureImageRef>(solidTexture(3360, 475, qRgb(200, 100, 50)));
  canvas.addDelegate(view, imageRenderFuture(textures));
  // Waits until the view fills the whole 1000 x 600 canvas before drawing.
  ASSERT_TRUE(pumpUntil([&] { return canvas.viewRect(view) == PixelRect{0, 0, 999, 599}; }));
  canvas.updateGL();
  const QImage frame = canvas.grabFrameBuffer();
  int first = -1, last = -1;
  // Scans column 500 for the first and last rows in the texture's colour.
  for (int y = 0; y < frame.height(); ++y)
    if (frame.pixel(500, y) == qRgb(200, 100, 50)) {
      if (first < 0) first = y;
      last = y;
    }
  // 0.2356 x 600 = 141 rows, centred.
  EXPECT_NEAR(last - first + 1, 141, 2);
  EXPECT_NEAR((first + last) / 2.0, 299.5, 1.5);
  EXPECT_EQ(frame.pixel(0, 300), qRgb(200, 100, 50)) << "full width";
  EXPECT_EQ(frame.pixel(999, 300), qRgb(200, 100, 50));
  // Row 100 lies above the band, where the background is expected to be black.
  EXPECT_EQ(frame.pixel(500, 100), qRgb(0, 0, 0));
}

// The navigator's window is what fills the view: zoomed to the top-left
// quarter of a four-coloured square, the view shows that quarter's colour,
// with row 0 of the picture at the top.
TEST_F(CanvasTest, NavigatorWindowFillsTheView) {
  canvas.resize(300, 300);
  Image quad = Image::create(RGB24, 2, 2);
  // Index i goes to row i / 2 and column i % 2, giving red top-left, green top-right, blue
  // bottom-left and yellow bottom-right.
  const std::uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
  for (int i = 0; i < 4; ++i)
    std::copy(colours[i], colours[i] + 3, quad.plane(0) + (i / 2) * quad.stride(0) + (i % 2) * 3);
  GLTextureImageRef texture = GLTextureImage::create();
  {
    GLScope scope;
    texture->upload(*quad.local());
  }
  const int view = canvas.addView();
  canvas.setViewport(view, 0, 0, 1, 1);
  std::shared_ptr<Std2DNavigationImpl> nav = canvas.addNavigator(view);
  canvas.addDelegate(view, imageRenderFuture(makeValueFuture(texture)));
  ASSERT_TRUE(pumpUntil([&] { return canvas.viewRect(view) == PixelRect{0, 0, 299, 299}; }));

  QImage frame = render();
  EXPECT_EQ(frame.pixel(10, 10), qRgb(255, 0, 0));
  EXPECT_EQ(frame.pixel(290, 10), qRgb(0, 255, 0));
  EXPECT_EQ(frame.pixel(10, 290), qRgb(0, 0, 255));

  nav->setWindow(SceneWindow{0, 0, 0.5, 0.5});
  // The displayed window moves toward the set one over several frames, so up to 80 frames are
  // painted until it arrives.
  for (int i = 0; i < 80 && nav->displayedWindow() != nav->window(); ++i) render();
  EXPECT_EQ(nav->displayedWindow(), nav->window()) << "the displayed window arrives";
  frame = render();
  EXPECT_EQ(frame.pixel(10, 10), qRgb(255, 0, 0));
  // Zoomed to the top-left quarter, both far corners of the view show red.
  EXPECT_EQ(frame.pixel(290, 290), qRgb(255, 0, 0));

  // A rubber band in progress is drawn in green.
  nav->setWindow(SceneWindow{});
  // Dragging with the left button from (100, 100) to (200, 200) draws a band, and (150, 100) lies
  // on its top edge.
  QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  sendMouseMove(&canvas, QPoint(200, 200), Qt::LeftButton);
  frame = render();
  EXPECT_EQ(frame.pixel(150, 100), qRgb(0, 255, 0));
  // (120, 120) lies in the red quarter whether or not the window has finished
  // growing back; the picture's centre, where the quarters meet, would not.
  EXPECT_EQ(frame.pixel(120, 120), qRgb(255, 0, 0)) << "inside the band the picture shows";
}

// A worker without a context reads a texture back: the download thread
// reads it in a thread context that the canvas's hooks make, sharing the
// canvas's textures, and the main thread's poll hands the pixels over.
TEST_F(CanvasTest, WorkerThreadReadsTexturesThroughAThreadContext) {
  GLTextureImageRef texture = solidTexture(5, 3, qRgb(10, 20, 30));
  Image image = texture->toImage();
  std::atomic<bool> done{false};
  std::vector<int> pixel;
  // The worker asks for a local copy of the image and copies the three bytes of its first pixel.
  std::thread worker([&]() {
    if (image.local()) pixel.assign(image.plane(0), image.plane(0) + 3);
    done = true;
  });
  // The thread context's surface is made on this (GUI) thread, and the poll
  // runs here: keep it going.
  EXPECT_TRUE(pumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(pixel, (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(image.storage()->kind(), "local");
}

TEST_F(CanvasTest, CanvasInstallsTheGLHooksAndPaintingMovesItLast) {
  // Constructing the fixture's canvas is expected to have installed the hooks, so a GLScope made
  // here is ready.
  EXPECT_TRUE(glHooksInstalled());
  {
    GLScope scope;
    EXPECT_TRUE(scope.ready());
  }
  Canvas3D second;
  second.resize(100, 100);
  ASSERT_TRUE(showExposed(second));
  // Painting the fixture's canvas puts it last in canvases(). Painting the second canvas then
  // moves that one last.
  render();
  EXPECT_EQ(Canvas3D::canvases().back(), &canvas);
  second.updateGL();
  EXPECT_EQ(Canvas3D::canvases().back(), &second);
}

}  // namespace
