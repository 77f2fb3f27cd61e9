/*
 * Joins the libusb and simulated backends behind one process-wide object. Listing concatenates
 * both backends' results, and opening goes to whichever backend owns the path. Both backends share
 * a notifier that counts and announces plug changes.
 */
#include "core/usb/usb_access.h"

#include <cstdlib>

#include "core/usb/libusb/libusb_backend.h"
#include "core/usb/sim/sim_backend.h"
#include "core/usb/usb_change_notifier.h"

bool operator==(const UsbDeviceInfo& a, const UsbDeviceInfo& b) {
  return a.vendorId == b.vendorId && a.productId == b.productId && a.serial == b.serial && a.path == b.path &&
         a.speed == b.speed;
}

bool usbIdWanted(const std::vector<UsbId>& wanted, std::uint16_t vendorId, std::uint16_t productId) {
  if (wanted.empty()) return true;
  for (const UsbId& id : wanted)
    if (id.vendorId == vendorId && id.productId == productId) return true;
  return false;
}

UsbAccess& UsbAccess::instance() {
  static UsbAccess access;
  return access;
}

UsbAccess::UsbAccess() : notifier_(std::make_shared<UsbChangeNotifier>()) {
  // Each backend's callback holds its own shared_ptr to the notifier rather than this.
  auto raise = [n = notifier_] { n->raise(); };
  libusb_ = std::make_unique<LibusbBackend>(raise);
  sim_ = std::make_unique<SimBackend>(raise);
  if (const char* serials = std::getenv("ARDIX_SIMCAM")) sim_->plugList(serials);
}

UsbAccess::~UsbAccess() {
  // The simulated backend is destroyed before the libusb one, the reverse of the order they were
  // created in.
  sim_.reset();
  libusb_.reset();
}

bool UsbAccess::list(const std::vector<UsbId>& wanted, std::vector<UsbDeviceInfo>& out) {
  std::vector<UsbDeviceInfo> sim;
  // Both backends are asked even when the first fails; the result is false if either failed.
  const bool ok = libusb_->list(wanted, out);
  const bool simOk = sim_->list(wanted, sim);
  out.insert(out.end(), sim.begin(), sim.end());
  return ok && simOk;
}

std::vector<UsbDeviceInfo> UsbAccess::list(const std::vector<UsbId>& wanted) {
  std::vector<UsbDeviceInfo> out;
  list(wanted, out);
  return out;
}

std::unique_ptr<UsbDevice> UsbAccess::open(const UsbDeviceInfo& info) {
  // The simulated backend is asked first; a path that neither backend owns gives null.
  if (sim_->owns(info.path)) return sim_->open(info);
  if (libusb_->owns(info.path)) return libusb_->open(info);
  return nullptr;
}

std::uint64_t UsbAccess::changeCount() const { return notifier_->count(); }

int UsbAccess::addChangeListener(std::function<void()> callback) { return notifier_->addListener(std::move(callback)); }

void UsbAccess::removeChangeListener(int id) { notifier_->removeListener(id); }

SimBackend& UsbAccess::simulated() { return *sim_; }

bool UsbAccess::libusbAvailable() const { return libusb_->available(); }
