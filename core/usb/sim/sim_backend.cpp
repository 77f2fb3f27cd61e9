/*
 * Keeps the simulated cameras in a mutex-guarded list, in the order they were made, and serves
 * them as a USB backend: list reports the plugged cameras whose ids are wanted, owns recognises
 * "sim:" paths, and open claims a camera for one SimDevice. Cameras report plug changes back
 * through the private SimCameraHost side, which runs onChange_, and after a reboot they ask for a
 * delayed replug, which timer_ carries out. Camera calls that can report back to the backend are
 * made without mutex_ held.
 */
#include "core/usb/sim/sim_backend.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "core/usb/sim/sim_device.h"
#include "core/usb/usb_log.h"

namespace {
constexpr char kPathPrefix[] = "sim:";
constexpr std::size_t kMaxSerial = 64;
}  // namespace

// "SIM-01" passes, while "", "a b" or 65 characters fail. The cast to unsigned char keeps
// std::isalnum defined for bytes above 127.
bool simSerialValid(const std::string& serial) {
  if (serial.empty() || serial.size() > kMaxSerial) return false;
  for (char c : serial)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
  return true;
}

SimBackend::SimBackend(std::function<void()> onChange) : onChange_(std::move(onChange)) {}

SimBackend::~SimBackend() {
  // Stopped before locking, because a pending replug calls camera(), which locks mutex_.
  timer_.stop();
  MutexLocker lock(mutex_);
  // Devices still open keep their camera; it no longer reports to us.
  for (auto& camera : cameras_) camera->detachHost();
}

bool SimBackend::list(const std::vector<UsbId>& wanted, std::vector<UsbDeviceInfo>& out) {
  // Cleared first, so a failed listing also leaves `out` empty.
  out.clear();
  MutexLocker lock(mutex_);
  // Each call consumes one failure: after failListings(2), the next two calls return false and the
  // third lists normally.
  if (failListings_ > 0) {
    --failListings_;
    return false;
  }
  for (auto& camera : cameras_) {
    if (!camera->plugged()) continue;
    UsbDeviceInfo info = camera->info();
    if (usbIdWanted(wanted, info.vendorId, info.productId)) out.push_back(std::move(info));
  }
  return true;
}

void SimBackend::failListings(int count) {
  MutexLocker lock(mutex_);
  failListings_ = count;
}

// rfind with position 0 only matches the prefix at the start of the path.
bool SimBackend::owns(const std::string& path) const { return path.rfind(kPathPrefix, 0) == 0; }

std::unique_ptr<UsbDevice> SimBackend::open(const UsbDeviceInfo& info) {
  // sizeof counts the terminating zero, so 4 characters are stripped: "sim:SIM0001" gives
  // "SIM0001".
  std::shared_ptr<SimCamera> cam = camera(info.path.substr(sizeof kPathPrefix - 1));
  std::uint64_t generation = 0;
  // A listing taken before the camera changed identity (for example, it booted or lost its
  // firmware) no longer equals info() and is refused. tryOpen also refuses an unplugged camera or
  // one already open.
  if (!cam || cam->info() != info || !cam->tryOpen(generation)) return nullptr;
  return std::make_unique<SimDevice>(cam, generation);
}

void SimBackend::plugList(const std::string& serials) {
  std::stringstream in(serials);
  std::string serial;
  // " SIM1, ,SIM2" gives "SIM1" and "SIM2". An entry made only of blanks is skipped, and inner
  // blanks are kept for plug to reject.
  while (std::getline(in, serial, ',')) {
    std::size_t first = serial.find_first_not_of(" \t"), last = serial.find_last_not_of(" \t");
    if (first != std::string::npos) plug(serial.substr(first, last - first + 1));
  }
}

std::shared_ptr<SimCamera> SimBackend::plug(const std::string& serial) {
  // Read at every call; an unset variable gives the empty scene path.
  const char* scene = std::getenv("ARDIX_SIMCAM_SCENE");
  return plug(serial, SimCameraOptions{scene ? scene : ""});
}

std::shared_ptr<SimCamera> SimBackend::plug(const std::string& serial, const SimCameraOptions& options) {
  if (!simSerialValid(serial)) {
    LUMARO_WARNING(lcSimcam) << "simcam: invalid serial number \"" << serial
                             << "\" (1 to 64 letters, digits, '-' or '_'); camera not plugged";
    return nullptr;
  }
  // Options only matter when the camera is first made; a known serial keeps the camera and scene
  // it already has.
  std::shared_ptr<SimCamera> cam = camera(serial);
  if (!cam) {
    cam = std::make_shared<SimCamera>(serial, options, static_cast<SimCameraHost*>(this));
    MutexLocker lock(mutex_);
    cameras_.push_back(cam);
  }
  // Plugging an already plugged camera changes and reports nothing.
  cam->plug();
  return cam;
}

bool SimBackend::unplug(const std::string& serial) {
  std::shared_ptr<SimCamera> cam = camera(serial);
  // False both for a serial never made and for one already unplugged.
  if (!cam || !cam->plugged()) return false;
  cam->unplug();
  return true;
}

std::shared_ptr<SimCamera> SimBackend::camera(const std::string& serial) const {
  MutexLocker lock(mutex_);
  for (auto& camera : cameras_)
    if (camera->serial() == serial) return camera;
  return nullptr;
}

void SimBackend::remove(const std::string& serial) {
  std::shared_ptr<SimCamera> cam;
  {
    MutexLocker lock(mutex_);
    for (auto it = cameras_.begin(); it != cameras_.end(); ++it) {
      if ((*it)->serial() == serial) {
        cam = *it;
        cameras_.erase(it);
        break;
      }
    }
  }
  // The camera is unplugged and detached after the lock is released. The unplug report runs
  // onChange_, and detaching stops a forgotten camera, which an open SimDevice may still hold,
  // from reporting.
  if (!cam) return;
  cam->unplug();  // still reports this change
  cam->detachHost();
}

void SimBackend::removeAll() {
  // Serials are copied first because remove takes mutex_ itself.
  std::vector<std::string> serials;
  {
    MutexLocker lock(mutex_);
    for (auto& camera : cameras_) serials.push_back(camera->serial());
  }
  for (const std::string& serial : serials) remove(serial);
}

void SimBackend::simCameraChanged() { onChange_(); }

void SimBackend::simCameraRebooting(const std::shared_ptr<SimCamera>& camera, int delayMs) {
  // A weak pointer keeps a pending replug from holding a removed camera alive. The lookup also
  // skips a camera that was removed and replaced by a new one with the same serial.
  std::weak_ptr<SimCamera> weak = camera;
  timer_.schedule(delayMs, [this, weak] {
    std::shared_ptr<SimCamera> cam = weak.lock();
    if (cam && this->camera(cam->serial()) == cam) cam->plug();
  });
}
