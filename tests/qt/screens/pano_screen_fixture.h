#pragma once
// The program's main window on the live panorama screen, with simulated
// cameras plugged behind the real USB layer and FX3 driver.

#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "qt/screens/pano_calib_screen.h"
#include "qt/shell/main_window.h"

class Canvas3D;
class SimCamera;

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
  // Starts the main window as the program does and shows it.
  void start();

  template <class W>
  W* child(const char* name) const {
    W* w = screen_->findChild<W*>(name);
    EXPECT_TRUE(w) << name;
    return w;
  }
  Canvas3D* canvas() const;
  // Paints the canvas now and reads its pixels back.
  QImage grab() const;
  // Picks `path` in the device list as the operator would; false when the
  // list never offers it.
  bool choose(const std::string& path);
  // Waits until the canvas shows a frame of `path`.
  bool waitForPicture(const std::string& path);

  std::unique_ptr<MainWindow> window_;
  PanoCalibScreen* screen_ = nullptr;
  std::vector<std::string> serials_;
};
