/*
 * Lists and opens real USB devices through a shared LibusbContext. list walks libusb's device
 * list, keeps the vendor and product IDs that are wanted, and fills in the serial, port path and
 * speed of each. serialOf caches serials by bus address, and list drops cache entries whose
 * address is no longer present. open walks the list again to find the device by IDs and port path,
 * and refuses it when the serial differs. It then opens the device, claims interface 0 and wraps
 * the handle in a LibusbDevice that shares the context.
 */
#include "core/usb/libusb/libusb_backend.h"

#include <libusb.h>

#include "core/usb/libusb/libusb_context.h"
#include "core/usb/libusb/libusb_device.h"
#include "core/usb/libusb/libusb_list.h"
#include "core/usb/usb_log.h"

namespace {

constexpr char kPathPrefix[] = "usb:";

UsbSpeed speedOf(libusb_device* dev) {
  switch (libusb_get_device_speed(dev)) {
    case LIBUSB_SPEED_LOW: return UsbSpeed::Low;
    case LIBUSB_SPEED_FULL: return UsbSpeed::Full;
    case LIBUSB_SPEED_HIGH: return UsbSpeed::High;
    case LIBUSB_SPEED_SUPER:
    case LIBUSB_SPEED_SUPER_PLUS: return UsbSpeed::Super;
    default: return UsbSpeed::Unknown;
  }
}

// "usb:<bus>-<port>.<port>...": stays the same while the device stays in the
// same port, unlike its address.
std::string pathOf(libusb_device* dev) {
  std::string path = kPathPrefix + std::to_string(libusb_get_bus_number(dev));
  std::uint8_t ports[8];
  // On a negative error return the path stays as just the bus, for example "usb:2". Otherwise bus
  // 2 with ports 1 then 4 gives "usb:2-1.4".
  int n = libusb_get_port_numbers(dev, ports, sizeof ports);
  for (int i = 0; i < n; ++i) path += (i == 0 ? "-" : ".") + std::to_string(ports[i]);
  return path;
}

int controlPacketSize(const libusb_device_descriptor& desc) {
  // From USB 3.0 on the descriptor holds the exponent of the size.
  if (desc.bcdUSB >= 0x0300 && desc.bMaxPacketSize0 < 16) return 1 << desc.bMaxPacketSize0;
  return desc.bMaxPacketSize0;
}

}  // namespace

LibusbBackend::LibusbBackend(std::function<void()> onChange) : context_(LibusbContext::create(std::move(onChange))) {}

LibusbBackend::~LibusbBackend() = default;

std::string LibusbBackend::serialOf(libusb_device* dev, const libusb_device_descriptor& desc) {
  // An index of 0 means the device has no serial string, so the serial is reported as empty
  // without opening the device.
  if (desc.iSerialNumber == 0) return {};
  BusAddress key(libusb_get_bus_number(dev), libusb_get_device_address(dev));
  {
    MutexLocker lock(mutex_);
    auto it = serials_.find(key);
    if (it != serials_.end()) return it->second;
  }
  libusb_device_handle* handle = nullptr;
  if (libusb_open(dev, &handle) != 0) return {};  // not ours to open; not cached, so a later udev fix shows
  unsigned char text[256];
  int n = libusb_get_string_descriptor_ascii(handle, desc.iSerialNumber, text, sizeof text);
  libusb_close(handle);
  if (n <= 0) return {};  // not cached either: a camera still starting up answers the next listing
  std::string serial(reinterpret_cast<char*>(text), std::size_t(n));
  MutexLocker lock(mutex_);
  serials_[key] = serial;
  return serial;
}

bool LibusbBackend::list(const std::vector<UsbId>& wanted, std::vector<UsbDeviceInfo>& out) {
  out.clear();
  // Without libusb there is nothing to list, which is no failure.
  if (!context_) return true;
  LibusbDeviceList devices(context_->get());
  if (!devices.ok()) return false;
  // Holds every bus address seen, wanted or not, so the pruning below keeps serials only for
  // devices that are still attached.
  std::set<BusAddress> present;
  for (libusb_device* dev : devices) {
    present.emplace(libusb_get_bus_number(dev), libusb_get_device_address(dev));
    libusb_device_descriptor desc;
    if (libusb_get_device_descriptor(dev, &desc) != 0) continue;
    if (!usbIdWanted(wanted, desc.idVendor, desc.idProduct)) continue;
    UsbDeviceInfo info;
    info.vendorId = desc.idVendor;
    info.productId = desc.idProduct;
    info.serial = serialOf(dev, desc);
    info.path = pathOf(dev);
    info.speed = speedOf(dev);
    out.push_back(std::move(info));
  }
  MutexLocker lock(mutex_);
  for (auto it = serials_.begin(); it != serials_.end();)
    it = present.count(it->first) ? std::next(it) : serials_.erase(it);
  return true;
}

bool LibusbBackend::owns(const std::string& path) const { return path.rfind(kPathPrefix, 0) == 0; }

void LibusbBackend::reportOpenFailure(const std::string& path, const char* what) {
  // Opens are retried every 250 ms: say each distinct failure once.
  std::string line = "usb: cannot open " + path + ": " + what;
  MutexLocker lock(mutex_);
  // Only a repeat of the line just before is suppressed. If a different failure comes in between,
  // the first one is logged again.
  if (line == lastOpenFailure_) return;
  lastOpenFailure_ = line;
  LUMARO_WARNING(lcUsb) << line;
}

std::unique_ptr<UsbDevice> LibusbBackend::open(const UsbDeviceInfo& info) {
  if (!context_) return nullptr;
  LibusbDeviceList devices(context_->get());
  for (libusb_device* dev : devices) {
    libusb_device_descriptor desc;
    if (libusb_get_device_descriptor(dev, &desc) != 0) continue;
    // Matches on IDs and port path. The serial check below then catches a different device of the
    // same model now in that port, and yields null without opening it.
    if (desc.idVendor != info.vendorId || desc.idProduct != info.productId || pathOf(dev) != info.path) continue;
    if (serialOf(dev, desc) != info.serial) return nullptr;
    libusb_device_handle* handle = nullptr;
    int r = libusb_open(dev, &handle);
    if (r != 0) {
      reportOpenFailure(info.path, libusb_error_name(r));
      return nullptr;
    }
    // Lets libusb detach a kernel driver bound to the interface, so the claim can succeed on
    // platforms that support detaching.
    libusb_set_auto_detach_kernel_driver(handle, 1);
    r = libusb_claim_interface(handle, 0);
    if (r != 0) {
      libusb_close(handle);
      reportOpenFailure(info.path, libusb_error_name(r));
      return nullptr;
    }
    UsbDeviceInfo opened = info;
    // The speed is read again from the device found now instead of being taken from the listing.
    opened.speed = speedOf(dev);
    return std::make_unique<LibusbDevice>(context_, handle, opened, controlPacketSize(desc));
  }
  return nullptr;
}
