#include "core/fx3/fx3_scan.h"

#include <atomic>
#include <memory>

#include "core/async/clock.h"
#include "core/device/device.h"
#include "core/fx3/fx3_device.h"
#include "core/fx3/fx3_device_types.h"
#include "core/fx3/fx3_log.h"
#include "core/usb/usb_access.h"

namespace {

constexpr std::uint64_t kScanIntervalMicros = 250000;

// Process-wide and never destroyed: devices may be released during exit.
std::vector<FX3DeviceRecord>& deviceList() {
  static auto* list = new std::vector<FX3DeviceRecord>;
  return *list;
}

std::atomic<int> changeCounter{0};
std::uint64_t lastScanMicros = 0;

bool sameDevice(const FX3DeviceRecord& a, const FX3DeviceRecord& b) {
  return a.osPath == b.osPath && a.serial == b.serial && a.type == b.type;
}

bool listsDiffer(const std::vector<FX3DeviceRecord>& a, const std::vector<FX3DeviceRecord>& b) {
  if (a.size() != b.size()) return true;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!sameDevice(a[i], b[i])) return true;
  return false;
}

bool lost(const DeviceWeakRef& device) {
  FX3DeviceImpl* d = asFX3Device(device.get());
  return d && d->usbLost();
}

void disconnect(const DeviceWeakRef& device) {
  // Held for the call: disconnecting drops the interfaces, which may drop
  // the last other reference.
  const DeviceRef held = device.lock();
  if (FX3DeviceImpl* d = asFX3Device(held.get())) d->disconnect();
}

// Said once per run of failures.
bool listingFailed = false;

}  // namespace

bool fx3Scan(const std::string& path, const std::string& serial, bool* ran, DeviceRef* opened) {
  const std::uint64_t now = nowMicros();
  if (path.empty() && serial.empty() && lastScanMicros != 0 && now - lastScanMicros < kScanIntervalMicros) {
    if (ran) *ran = false;
    return true;
  }
  if (ran) *ran = true;
  lastScanMicros = now;

  UsbAccess& usb = UsbAccess::instance();
  std::vector<UsbDeviceInfo> listed;
  if (!usb.list(fx3UsbIds(), listed)) {
    if (!listingFailed) LUMARO_WARNING(lcFx3) << "fx3: listing the USB devices failed; the known cameras stay";
    listingFailed = true;
    return false;
  }
  listingFailed = false;
  std::vector<FX3DeviceRecord>& old = deviceList();
  std::vector<FX3DeviceRecord> fresh;
  for (const UsbDeviceInfo& info : listed) {
    const char* type = fx3DeviceType(info.vendorId, info.productId);
    if (!type) continue;
    FX3DeviceRecord record{info.path, info.serial, type, DeviceWeakRef()};
    for (FX3DeviceRecord& o : old) {
      // A device whose stream was refused throughout lost its camera even
      // if the camera is back now (a quick replug or a reboot): it is
      // dropped below, and the next open makes a new one.
      if (o.device && o.osPath == record.osPath && o.serial == record.serial && !lost(o.device)) {
        record.device = std::move(o.device);
        break;
      }
    }
    // Only the record the path names: the same serial under another type
    // is another device.
    if (!record.device && !serial.empty() && record.serial == serial && devicePath(record.type, serial) == path &&
        opened) {
      if (std::unique_ptr<UsbDevice> usbDevice = usb.open(info)) {
        *opened = DeviceRef::adopt(new FX3DeviceImpl(path, std::move(usbDevice)));
        record.device = DeviceWeakRef(opened->get());
      }
    }
    fresh.push_back(std::move(record));
  }

  if (listsDiffer(fresh, old)) fx3CountDeviceChange();
  // Cameras that vanished: their devices close now and die with their last
  // reference.
  std::vector<FX3DeviceRecord> gone = std::move(old);
  old = std::move(fresh);
  for (const FX3DeviceRecord& g : gone) disconnect(g.device);
  return true;
}

const std::vector<FX3DeviceRecord>& fx3DeviceList() { return deviceList(); }

int fx3ChangeCount() { return changeCounter.load(); }

void fx3CountDeviceChange() { changeCounter.fetch_add(1); }

void fx3DisconnectAll() {
  const std::vector<FX3DeviceRecord> held = deviceList();
  for (const FX3DeviceRecord& r : held) disconnect(r.device);
}
