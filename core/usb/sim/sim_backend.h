#pragma once
// The simulated cameras behind UsbAccess: which are plugged, opening them,
// and the API tests and tools use to plug, unplug and reach a camera.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/async/mutex.h"
#include "core/usb/sim/sim_camera.h"
#include "core/usb/sim/sim_timer.h"
#include "core/usb/usb_backend.h"

class SimBackend : public UsbBackend, private SimCameraHost {
 public:
  // `onChange` runs whenever a camera is plugged or unplugged, on the thread
  // that did it.
  explicit SimBackend(std::function<void()> onChange);
  ~SimBackend() override;

  using UsbBackend::list;
  bool list(const std::vector<UsbId>& wanted, std::vector<UsbDeviceInfo>& out) override;
  bool owns(const std::string& path) const override;
  std::unique_ptr<UsbDevice> open(const UsbDeviceInfo& info) override;

  // Plugs every serial of a comma-separated list ("SIM0001,SIM0002").
  void plugList(const std::string& serials);
  // Plugs the camera with this serial number, made on first use with its
  // scene from ARDIX_SIMCAM_SCENE (or `options`). A serial must be 1 to 64
  // letters, digits, '-' or '_' (it names the camera's files); others give
  // null and a line on the error stream.
  std::shared_ptr<SimCamera> plug(const std::string& serial);
  std::shared_ptr<SimCamera> plug(const std::string& serial, const SimCameraOptions& options);
  // False when no such camera is plugged.
  bool unplug(const std::string& serial);
  // The camera with this serial, plugged or not; null if never made.
  std::shared_ptr<SimCamera> camera(const std::string& serial) const;
  // Unplugs and forgets the camera, so that the next plug makes a new one
  // (with memories read from the then current data directory).
  void remove(const std::string& serial);
  void removeAll();
  // The next `count` listings fail, as a USB stack that cannot list does
  // (tests).
  void failListings(int count);

 private:
  void simCameraChanged() override;
  void simCameraRebooting(const std::shared_ptr<SimCamera>& camera, int delayMs) override;

  std::function<void()> onChange_;
  mutable Mutex mutex_;
  std::vector<std::shared_ptr<SimCamera>> cameras_ LUMARO_GUARDED_BY(mutex_);  // in the order they were made
  int failListings_ LUMARO_GUARDED_BY(mutex_) = 0;
  SimTimer timer_;
};

bool simSerialValid(const std::string& serial);
