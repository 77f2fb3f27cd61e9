/*
 * Gives the panorama-screen tests pixel statistics for canvas pictures and a fixture that drives
 * the main window with simulated cameras. The fixture starts the window, plugs cameras by serial,
 * finds menus and child widgets of the screen on display, and waits by pumping events for frames
 * or playback tracks. Each plugged serial is kept in serials_ so TearDown can close the window,
 * unplug every camera and wait for their devices to close. start() must run before anything that
 * reads window_ or screen_.
 */
#include "tests/qt/screens/pano_screen_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <algorithm>

#include "core/camera/pano_blending_switch.h"
#include "core/device/device.h"
#include "core/record/playback_impl.h"
#include "core/settings/settings_future.h"
#include "qt/screens/playback_screen.h"
#include "core/usb/sim/sim_backend.h"
#include "core/usb/usb_access.h"
#include "qt/canvas/canvas3d.h"
#include "qt/screen/screen.h"
#include "qt/screen/screen_container.h"
#include "qt/shell/run_application.h"
#include "tests/support/qt_pump.h"

namespace {
// A pixel whose brightest channel is above this counts as lit, and one whose channel spread is
// above it counts as coloured; for example (30,20,20) is lit but, with a spread of 10, not
// coloured.
constexpr int kThreshold = 24;

int spread(QRgb p) {
  const int r = qRed(p), g = qGreen(p), b = qBlue(p);
  return std::max({r, g, b}) - std::min({r, g, b});
}
}  // namespace

PictureStats pictureStats(const QImage& image) {
  PictureStats s;
  const double n = double(image.width()) * image.height();
  // An empty picture gives zero shares instead of dividing by zero.
  if (n == 0) return s;
  long lit = 0, coloured = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (std::max({qRed(p), qGreen(p), qBlue(p)}) > kThreshold) ++lit;
      if (spread(p) > kThreshold) ++coloured;
    }
  s.lit = lit / n;
  s.coloured = coloured / n;
  return s;
}

long changedPixels(const QImage& a, const QImage& b) {
  // -1 for differing sizes keeps that apart from zero changed pixels.
  if (a.size() != b.size()) return -1;
  long n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) ++n;
  return n;
}

void PanoScreenTest::TearDown() {
  if (window_) finishMainWindow(std::move(window_));
  // screen_ pointed into the window just finished, so it must not be used again.
  screen_ = nullptr;
  for (const std::string& serial : serials_) UsbAccess::instance().simulated().remove(serial);
  // The driver notices the unplug at its next service and closes the
  // devices; with the window gone nothing holds them.
  EXPECT_TRUE(pumpUntil([] { return liveDevices().empty(); })) << "a camera device outlived its screen";
  // Switched back on so a test that turned blending off does not carry that into the next test.
  panoBlendingSwitch().set(true);
}

std::shared_ptr<SimCamera> PanoScreenTest::plug(const std::string& serial) { return plug(serial, ""); }

std::shared_ptr<SimCamera> PanoScreenTest::plug(const std::string& serial, const std::string& scene) {
  // Kept before plugging, so TearDown removes the serial even when the plug fails.
  serials_.push_back(serial);
  SimCameraOptions options;
  options.scenePath = scene;
  auto camera = UsbAccess::instance().simulated().plug(serial, options);
  EXPECT_TRUE(camera) << serial;
  return camera;
}

void PanoScreenTest::start(bool onLiveScreen) {
  window_ = startMainWindow();
  ASSERT_TRUE(showExposed(*window_));
  // Null when the current screen is not a PanoCalibScreen, which is allowed when onLiveScreen is
  // false.
  screen_ = dynamic_cast<PanoCalibScreen*>(window_->screenContainer()->current());
  if (onLiveScreen) {
    ASSERT_TRUE(screen_) << "the program opens on the live panorama screen";
  }
}

QMenu* PanoScreenTest::menu(const QString& title) const {
  for (QAction* top : window_->menuBar()->actions())
    if (top->text() == title) return top->menu();
  return nullptr;
}

QAction* PanoScreenTest::menuEntry(const QString& title, const QString& text) const {
  if (QMenu* m = menu(title))
    for (QAction* a : m->actions())
      if (a->text() == text) return a;
  return nullptr;
}

QWidget* PanoScreenTest::shown() const { return window_->screenContainer()->current(); }

Canvas3D* PanoScreenTest::canvas() const { return child<Canvas3D>("c3d"); }

QImage PanoScreenTest::grab() const {
  // Paints first, so the read-back holds the latest frame rather than whatever was last painted.
  canvas()->updateGL();
  return canvas()->grabFrameBuffer();
}

bool PanoScreenTest::choose(const std::string& path) {
  auto* list = child<QComboBox>("device_list");
  const QString text = QString::fromStdString(path);
  // The list fills as devices appear, so this waits until it offers the text.
  if (!pumpUntil([&] { return list->findText(text) >= 0; })) return false;
  list->setCurrentIndex(list->findText(text));
  return list->currentText() == text;
}

bool PanoScreenTest::waitForPicture(const std::string& path) {
  return pumpUntil([&] {
    const Future_<ImageFrame>& shown = screen_->displayFrames();
    // Done only once the frame is from `path`, holds an image and more than 5% of the canvas
    // pixels are lit, so the frame has really been painted.
    return shown.isReady() && shown.value().source == path && !shown.value().image.empty() &&
           pictureStats(grab()).lit > 0.05;
  });
}

VexaPlaybackScreen* PanoScreenTest::showTake(const UID& take, std::size_t tracks) {
  // Written before the push so the setting names the take when the playback screen opens.
  writeSetting<UID>("playback_recording", take);
  window_->screenContainer()->push("panoplayback");
  auto* playback = dynamic_cast<VexaPlaybackScreen*>(window_->screenContainer()->current());
  EXPECT_TRUE(playback);
  if (!playback) return nullptr;
  const Future_<TrackList> list = playback->playback()->tracks();
  // Waits up to 20000 for the tracks; a failed wait is only recorded, and the screen is still
  // returned.
  EXPECT_TRUE(pumpUntil([&] { return list.isReady() && list.value().size() == tracks; }, 20000));
  return playback;
}
