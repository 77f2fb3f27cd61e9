#pragma once
// The program's main window on the live panorama screen (or another camera
// screen opened from there), with simulated cameras plugged behind the real
// USB layer and FX3 driver.

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "qt/screens/pano_calib_screen.h"
#include "qt/shell/main_window.h"

class Canvas3D;
class QAction;
class QMenu;
class SimCamera;
class VexaPlaybackScreen;
class UID;

// What a canvas picture shows.
struct PictureStats {
  double lit = 0;       // share of pixels brighter than black
  double coloured = 0;  // share of pixels whose channels differ clearly
};
PictureStats pictureStats(const QImage& image);
// Pixels that differ between two pictures of the same size.
long changedPixels(const QImage& a, const QImage& b);

class PanoScreenTest : public ::testing::Test {
 protected:
  // Closes the window, unplugs the cameras and waits until their devices
  // are gone.
  void TearDown() override;

  std::shared_ptr<SimCamera> plug(const std::string& serial);
  std::shared_ptr<SimCamera> plug(const std::string& serial, const std::string& scene);
  // Starts the main window as the program does and shows it; unless told
  // otherwise, checks that it opened on the live panorama screen.
  void start(bool onLiveScreen = true);
  // The menu bar's menu `title`, or null.
  QMenu* menu(const QString& title) const;
  // The menu entry `text` of the menu bar's menu `title`, or null.
  QAction* menuEntry(const QString& title, const QString& text) const;

  // A child of the screen on display.
  template <class W>
  W* child(const char* name) const {
    W* w = shown()->findChild<W*>(name);
    EXPECT_TRUE(w) << name;
    return w;
  }
  QWidget* shown() const;
  Canvas3D* canvas() const;
  // Paints the canvas now and reads its pixels back.
  QImage grab() const;
  // Picks `path` in the device list of the screen on display as the
  // operator would; false when the list never offers it.
  bool choose(const std::string& path);
  // Waits until the canvas shows a frame of `path`.
  bool waitForPicture(const std::string& path);

  // "Video Playback" showing the take `take` (as opening it from the
  // recording list leaves it), once its `tracks` tracks are listed.
  VexaPlaybackScreen* showTake(const UID& take, std::size_t tracks);

  std::unique_ptr<MainWindow> window_;
  PanoCalibScreen* screen_ = nullptr;
  std::vector<std::string> serials_;
};
