#pragma once
// The libusb context with the event thread that completes asynchronous
// transfers and delivers hot-plug events (or, where the platform has none,
// rescans the bus once a second). Shared by the backend and every device it
// opened, so that devices still open at exit never outlive it.

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <utility>

struct libusb_context;

class LibusbContext {
 public:
  // `onChange` runs on the event thread when a device comes or goes.
  static std::shared_ptr<LibusbContext> create(std::function<void()> onChange);
  ~LibusbContext();
  LibusbContext(const LibusbContext&) = delete;
  LibusbContext& operator=(const LibusbContext&) = delete;

  libusb_context* get() const { return ctx_; }

 private:
  LibusbContext(libusb_context* ctx, std::function<void()> onChange);
  void eventLoop();
  void rescanIfDue();

  libusb_context* ctx_;
  std::function<void()> onChange_;
  bool hotplug_ = false;
  int hotplugHandle_ = 0;
  std::atomic<bool> stop_{false};
  std::thread events_;
  // Event thread only: bus addresses seen by the last rescan.
  std::set<std::pair<int, int>> lastSeen_;
  long long lastRescanMs_ = 0;
};
