#pragma once
// The sorted list of device paths of every driver, kept current: a driver
// whose change count moves is listed again without anyone asking.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/async/dispatch.h"
#include "core/async/future.h"
#include "core/device/driver.h"

using DeviceFilter = Dispatch1<bool, const DeviceInfo&>;

class AsyncEnumerateDevicesImpl : public FutureImpl {
 public:
  // Without a filter every device is listed. Queued for activation at once.
  explicit AsyncEnumerateDevicesImpl(std::unique_ptr<DeviceFilter> filter = nullptr);
  ~AsyncEnumerateDevicesImpl() override;

  void activate() override;
  void poll() override;
  // Cancels outstanding listings and leaves the polled set.
  void stop() override;
  void* value() override { return &paths_; }

 private:
  void rebuild();

  std::vector<std::string> paths_;
  std::map<Driver*, std::vector<DeviceInfo>> current_;
  std::map<Driver*, std::vector<DeviceInfo>> previous_;
  std::map<Driver*, int> outstanding_;
  std::map<Driver*, int> changeCounts_;
  std::unique_ptr<DeviceFilter> filter_;
};

Future_<std::vector<std::string>> makeEnumerateDevicesFuture(std::unique_ptr<DeviceFilter> filter = nullptr);
