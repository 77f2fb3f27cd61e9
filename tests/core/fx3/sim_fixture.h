#pragma once
// Simulated cameras behind the real USB layer and the FX3 driver, for
// device tests: plugging, opening through the framework, running register
// programs and collecting frames. Every test leaves with no camera plugged
// and no FX3 device open.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/device/device.h"
#include "core/usb/sim/sim_backend.h"

class SimCameraTest : public ::testing::Test {
 protected:
  void TearDown() override;

  static SimBackend& sim();
  // Plugs a camera with auto exposure and gain off, so its registers and
  // pictures hold still.
  static std::shared_ptr<SimCamera> plug(const std::string& serial);
  // Opens the path through an open future, ticking until it is open.
  static DeviceRef open(const std::string& path);
  // Runs the program, ticking until it has completed.
  static RegisterValues run(const DeviceRef& device, const std::string& program);
  // The enumeration's current paths contain `path`.
  static bool listed(const Future_<std::vector<std::string>>& list, const std::string& path);
};

// Counts the frames a device delivers and keeps the newest.
class FrameCollector : public ImageEvents {
 public:
  explicit FrameCollector(DeviceRef device);
  ~FrameCollector() override;
  void onImage(const ImageFrame& frame) override;

  int count = 0;
  ImageFrame first;
  ImageFrame last;

 private:
  DeviceRef device_;
};
