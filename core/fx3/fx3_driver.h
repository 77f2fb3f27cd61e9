#pragma once
// The driver of FX3 cameras ("fx3"): lists the USB devices of the device
// type table as "type:serial" paths and opens them as FX3DeviceImpl. A
// process-wide instance registers itself at start-up. The USB layer's
// "devices changed" event (from any thread) makes the driver's service
// rescan on the main thread, so plugging and unplugging reach the device
// list without anyone asking. Main thread only.

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/device/driver.h"

class FX3Driver : public Driver {
 public:
  FX3Driver();
  ~FX3Driver() override;

  bool claimHandle(int handle, const std::string& path) override;
  bool pollOpen(int handle, bool& ok, DeviceRef& device) override;
  void releaseHandle(int handle) override;
  // Rescans after a "devices changed" event.
  void service() override;

  int changeCount() override;
  int beginEnumerate() override;
  bool pollEnumerate(int requestId, bool& ok, std::vector<DeviceInfo>& list) override;
  void cancelEnumerate(int requestId) override;

  // Opens that found no camera (each is retried by its open future).
  int failedOpens() const { return failedOpens_; }

  static FX3Driver& instance();

 private:
  struct Claim {
    std::string path;
    std::string type;
    std::string serial;
  };
  // Subscribes to the USB layer's events on first use.
  void listen();

  std::map<int, Claim> claims_;
  std::set<int> listings_;
  int nextListing_ = 1;
  int failedOpens_ = 0;
  // Set by the USB layer's event, from any thread.
  std::shared_ptr<std::atomic<bool>> changed_;
  bool listening_ = false;
};
