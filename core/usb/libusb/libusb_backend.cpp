#include "core/usb/libusb/libusb_backend.h"

#include <libusb.h>

#include <chrono>
#include <iostream>

#include "core/usb/libusb/libusb_device.h"

namespace {

constexpr char kPathPrefix[] = "usb:";
constexpr long long kRescanPeriodMs = 1000;

long long steadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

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
  int n = libusb_get_port_numbers(dev, ports, sizeof ports);
  for (int i = 0; i < n; ++i) path += (i == 0 ? "-" : ".") + std::to_string(ports[i]);
  return path;
}

// Owns a libusb device list for one scope.
class DeviceList {
 public:
  explicit DeviceList(libusb_context* ctx) {
    ssize_t n = ctx ? libusb_get_device_list(ctx, &list_) : 0;
    count_ = n > 0 ? n : 0;
  }
  ~DeviceList() {
    if (list_) libusb_free_device_list(list_, 1);
  }
  DeviceList(const DeviceList&) = delete;
  DeviceList& operator=(const DeviceList&) = delete;
  libusb_device* const* begin() const { return list_; }
  libusb_device* const* end() const { return list_ + count_; }

 private:
  libusb_device** list_ = nullptr;
  ssize_t count_ = 0;
};

int controlPacketSize(const libusb_device_descriptor& desc) {
  // From USB 3.0 on the descriptor holds the exponent of the size.
  if (desc.bcdUSB >= 0x0300 && desc.bMaxPacketSize0 < 16) return 1 << desc.bMaxPacketSize0;
  return desc.bMaxPacketSize0;
}

}  // namespace

LibusbBackend::LibusbBackend(std::function<void()> onChange) : onChange_(std::move(onChange)) {
  int r = libusb_init(&ctx_);
  if (r != 0) {
    std::cerr << "usb: libusb initialisation failed: " << libusb_error_name(r) << std::endl;
    ctx_ = nullptr;
    return;
  }
  if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) {
    libusb_hotplug_callback_handle handle = 0;
    r = libusb_hotplug_register_callback(
        ctx_, static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
        static_cast<libusb_hotplug_flag>(0), LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
        LIBUSB_HOTPLUG_MATCH_ANY,
        [](libusb_context* c, libusb_device* d, libusb_hotplug_event e, void* self) {
          return hotplugCallback(c, d, e, self);
        },
        this, &handle);
    hotplug_ = r == 0;
    hotplugHandle_ = handle;
  }
  events_ = std::thread([this] { eventLoop(); });
}

LibusbBackend::~LibusbBackend() {
  if (!ctx_) return;
  stop_ = true;
  libusb_interrupt_event_handler(ctx_);
  events_.join();
  if (hotplug_) libusb_hotplug_deregister_callback(ctx_, hotplugHandle_);
  libusb_exit(ctx_);
}

int LibusbBackend::hotplugCallback(libusb_context*, libusb_device*, int, void* self) {
  static_cast<LibusbBackend*>(self)->onChange_();
  return 0;  // stay registered
}

void LibusbBackend::eventLoop() {
  while (!stop_) {
    timeval tv{0, 200000};
    libusb_handle_events_timeout_completed(ctx_, &tv, nullptr);
    if (!hotplug_) rescanIfDue();
  }
}

// Without hot-plug events a change shows as a different set of bus addresses.
void LibusbBackend::rescanIfDue() {
  long long now = steadyMs();
  if (now - lastRescanMs_ < kRescanPeriodMs) return;
  bool first = lastRescanMs_ == 0;
  lastRescanMs_ = now;
  std::set<BusAddress> seen;
  DeviceList devices(ctx_);
  for (libusb_device* dev : devices) seen.emplace(libusb_get_bus_number(dev), libusb_get_device_address(dev));
  bool changed = !first && seen != lastSeen_;
  lastSeen_ = std::move(seen);
  if (changed) onChange_();
}

std::string LibusbBackend::serialOf(libusb_device* dev, const libusb_device_descriptor& desc) {
  if (desc.iSerialNumber == 0) return {};
  BusAddress key(libusb_get_bus_number(dev), libusb_get_device_address(dev));
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = serials_.find(key);
    if (it != serials_.end()) return it->second;
  }
  libusb_device_handle* handle = nullptr;
  if (libusb_open(dev, &handle) != 0) return {};  // not ours to open; not cached, so a later udev fix shows
  unsigned char text[256];
  int n = libusb_get_string_descriptor_ascii(handle, desc.iSerialNumber, text, sizeof text);
  libusb_close(handle);
  std::string serial = n > 0 ? std::string(reinterpret_cast<char*>(text), n) : std::string();
  std::lock_guard<std::mutex> lock(mutex_);
  serials_[key] = serial;
  return serial;
}

std::vector<UsbDeviceInfo> LibusbBackend::list(const std::vector<UsbId>& wanted) {
  std::vector<UsbDeviceInfo> out;
  if (!ctx_) return out;
  DeviceList devices(ctx_);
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
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = serials_.begin(); it != serials_.end();)
    it = present.count(it->first) ? std::next(it) : serials_.erase(it);
  return out;
}

bool LibusbBackend::owns(const std::string& path) const { return path.rfind(kPathPrefix, 0) == 0; }

void LibusbBackend::reportOpenFailure(const std::string& path, const char* what) {
  // Opens are retried every 250 ms: say each distinct failure once.
  std::string line = "usb: cannot open " + path + ": " + what;
  std::lock_guard<std::mutex> lock(mutex_);
  if (line == lastOpenFailure_) return;
  lastOpenFailure_ = line;
  std::cerr << line << std::endl;
}

std::unique_ptr<UsbDevice> LibusbBackend::open(const UsbDeviceInfo& info) {
  if (!ctx_) return nullptr;
  DeviceList devices(ctx_);
  for (libusb_device* dev : devices) {
    libusb_device_descriptor desc;
    if (libusb_get_device_descriptor(dev, &desc) != 0) continue;
    if (desc.idVendor != info.vendorId || desc.idProduct != info.productId || pathOf(dev) != info.path) continue;
    if (serialOf(dev, desc) != info.serial) return nullptr;
    libusb_device_handle* handle = nullptr;
    int r = libusb_open(dev, &handle);
    if (r != 0) {
      reportOpenFailure(info.path, libusb_error_name(r));
      return nullptr;
    }
    libusb_set_auto_detach_kernel_driver(handle, 1);
    r = libusb_claim_interface(handle, 0);
    if (r != 0) {
      libusb_close(handle);
      reportOpenFailure(info.path, libusb_error_name(r));
      return nullptr;
    }
    UsbDeviceInfo opened = info;
    opened.speed = speedOf(dev);
    return std::make_unique<LibusbDevice>(handle, opened, controlPacketSize(desc));
  }
  return nullptr;
}
