#include "core/fx3/fx3_driver.h"

#include <cstdlib>

#include "core/device/device.h"
#include "core/fx3/fx3_device_types.h"
#include "core/fx3/fx3_scan.h"
#include "core/usb/usb_access.h"

namespace {
// Constructed at start-up so that the driver is registered before entry.
FX3Driver& registered = FX3Driver::instance();
}  // namespace

FX3Driver& FX3Driver::instance() {
  static FX3Driver driver;
  return driver;
}

FX3Driver::FX3Driver() : Driver("fx3"), changed_(std::make_shared<std::atomic<bool>>(false)) {}

// The USB layer may already be gone at this point of the exit: leave it be
// (the listener only holds the shared flag).
FX3Driver::~FX3Driver() = default;

void FX3Driver::listen() {
  if (listening_) return;
  listening_ = true;
  UsbAccess::instance().addChangeListener([flag = changed_] { flag->store(true); });
  // Registered after the USB layer was created, so it runs before the layer
  // is destroyed at exit: no I/O thread may outlive its USB device.
  std::atexit([] { fx3DisconnectAll(); });
}

bool FX3Driver::claimHandle(int handle, const std::string& path) {
  const auto colon = path.find(':');
  if (colon == std::string::npos) return false;
  Claim claim{path, path.substr(0, colon), path.substr(colon + 1)};
  if (!fx3KnownType(claim.type)) return false;
  claims_[handle] = std::move(claim);
  return true;
}

bool FX3Driver::pollOpen(int handle, bool& ok, DeviceRef& device) {
  auto it = claims_.find(handle);
  if (it == claims_.end()) return false;
  const Claim claim = std::move(it->second);
  claims_.erase(it);
  listen();
  DeviceRef opened;
  fx3Scan(claim.path, claim.serial, nullptr, &opened);
  ok = false;
  for (const FX3DeviceRecord& r : fx3DeviceList()) {
    if (r.device && r.type == claim.type && r.serial == claim.serial) {
      device = r.device.lock();
      ok = true;
      break;
    }
  }
  if (!ok) ++failedOpens_;
  return true;
}

// A claim released before its open was polled is forgotten.
void FX3Driver::releaseHandle(int handle) { claims_.erase(handle); }

void FX3Driver::service() {
  // Until something opened or listed a device there is no list to keep up
  // to date; waking the USB layer here would plug the simulated cameras (and
  // create their memory files) in programs that never use a camera.
  if (!listening_) return;
  if (!changed_->exchange(false)) return;
  bool ran = false;
  const bool listed = fx3Scan(std::string(), std::string(), &ran);
  // A scan held back by the rate limit, or whose listing failed, must still
  // happen.
  if (!ran || !listed) changed_->store(true);
}

int FX3Driver::changeCount() { return fx3ChangeCount(); }

int FX3Driver::beginEnumerate() {
  const int id = nextListing_++;
  listings_.insert(id);
  return id;
}

bool FX3Driver::pollEnumerate(int requestId, bool& ok, std::vector<DeviceInfo>& list) {
  if (!listings_.erase(requestId)) return false;
  listen();
  ok = fx3Scan(std::string(), std::string());
  list.clear();
  for (const FX3DeviceRecord& r : fx3DeviceList()) {
    DeviceInfo info;
    info.path = devicePath(r.type, r.serial);
    info.flag1 = true;
    list.push_back(std::move(info));
  }
  return true;
}

void FX3Driver::cancelEnumerate(int requestId) { listings_.erase(requestId); }
