/*
 * Owns the libusb context and the thread that runs its event handling. create returns null when
 * libusb cannot start. Otherwise the constructor registers a hot-plug callback when the platform
 * offers one, then starts eventLoop. eventLoop handles events in 200 ms slices and, without
 * hot-plug, calls rescanIfDue, which compares the bus addresses once a second. In both cases
 * onChange runs on that thread.
 */
#include "core/usb/libusb/libusb_context.h"

#include <libusb.h>

#include <chrono>

#include "core/usb/libusb/libusb_list.h"
#include "core/usb/usb_log.h"

namespace {

constexpr long long kRescanPeriodMs = 1000;

long long steadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::shared_ptr<LibusbContext> LibusbContext::create(std::function<void()> onChange) {
  libusb_context* ctx = nullptr;
  int r = libusb_init(&ctx);
  if (r != 0) {
    LUMARO_WARNING(lcUsb) << "usb: libusb initialisation failed: " << libusb_error_name(r);
    return nullptr;
  }
  return std::shared_ptr<LibusbContext>(new LibusbContext(ctx, std::move(onChange)));
}

LibusbContext::LibusbContext(libusb_context* ctx, std::function<void()> onChange)
    : ctx_(ctx), onChange_(std::move(onChange)) {
  if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) {
    libusb_hotplug_callback_handle handle = 0;
    int r = libusb_hotplug_register_callback(
        ctx_, static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
        static_cast<libusb_hotplug_flag>(0), LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
        LIBUSB_HOTPLUG_MATCH_ANY,
        [](libusb_context*, libusb_device*, libusb_hotplug_event, void* self) {
          static_cast<LibusbContext*>(self)->onChange_();
          return 0;  // stay registered
        },
        this, &handle);
    // hotplug_ becomes true only after a successful registration; otherwise the loop falls back to
    // rescanning.
    hotplug_ = r == 0;
    hotplugHandle_ = handle;
  }
  events_ = std::thread([this] { eventLoop(); });
}

LibusbContext::~LibusbContext() {
  // stop_ is set before the interrupt so the woken loop sees it and exits. The thread is joined
  // before deregistering and before libusb_exit, so nothing uses ctx_ after that.
  stop_ = true;
  libusb_interrupt_event_handler(ctx_);
  events_.join();
  if (hotplug_) libusb_hotplug_deregister_callback(ctx_, hotplugHandle_);
  libusb_exit(ctx_);
}

void LibusbContext::eventLoop() {
  while (!stop_) {
    timeval tv{0, 200000};
    libusb_handle_events_timeout_completed(ctx_, &tv, nullptr);
    if (!hotplug_) rescanIfDue();
  }
}

// Without hot-plug events a change shows as a different set of bus addresses.
void LibusbContext::rescanIfDue() {
  long long now = steadyMs();
  if (now - lastRescanMs_ < kRescanPeriodMs) return;
  // The first rescan only records a baseline, so devices already attached at start do not raise a
  // change.
  bool first = lastRescanMs_ == 0;
  lastRescanMs_ = now;
  std::set<std::pair<int, int>> seen;
  LibusbDeviceList devices(ctx_);
  for (libusb_device* dev : devices) seen.emplace(libusb_get_bus_number(dev), libusb_get_device_address(dev));
  bool changed = !first && seen != lastSeen_;
  lastSeen_ = std::move(seen);
  if (changed) onChange_();
}
