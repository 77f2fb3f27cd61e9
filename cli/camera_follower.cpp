/*
 * Follows one camera path: tick() checks the listing future and, when the path drops out of it,
 * detaches the listener and releases the device; when the path is listed with no device held and
 * no open under way, it starts an open and attaches the result once it is non-null. attach and
 * detach keep the listener registered on the held device alone.
 */
#include "cli/camera_follower.h"

#include <algorithm>

#include "cli/cli_log.h"
#include "cli/open_device.h"
#include "core/async/value_future.h"
#include "core/device/device.h"
#include "core/device/enumerate_devices.h"
#include "core/device/open_device.h"

CameraFollower::CameraFollower(std::string path, ImageEvents* listener)
    : path_(std::move(path)), listener_(listener), listing_(makeEnumerateDevicesFuture()) {}

// Removes the listener before the device reference goes.
CameraFollower::~CameraFollower() { detach(); }

bool CameraFollower::open(int timeoutMs) {
  DeviceRef device = openDeviceWithin(path_, timeoutMs);
  if (!device) return false;
  attach(std::move(device));
  return true;
}

void CameraFollower::tick() {
  if (listing_.isReady()) {
    const std::vector<std::string>& paths = listing_.value();
    const bool listed = std::find(paths.begin(), paths.end(), path_) != paths.end();
    if (device_ && !listed) {
      LUMARO_WARNING(lcCli) << "camera unplugged: " << path_;
      detach();
    } else if (!device_ && listed && !reopening_) {
      reopening_ = makeOpenDeviceFuture(makeValueFuture<std::string>(path_));
    }
  }
  // Only a ready, non-null device is attached, and reopening_ is cleared at that point alone.
  if (reopening_ && reopening_.isReady() && reopening_.value()) {
    LUMARO_INFO(lcCli) << "camera back: " << path_;
    attach(reopening_.value());
    reopening_.clear();
  }
}

void CameraFollower::attach(DeviceRef device) {
  // Detaches first so that the listener is not left on a previously held device.
  detach();
  device_ = std::move(device);
  device_->addImageListener(listener_);
}

void CameraFollower::detach() {
  if (device_) device_->removeImageListener(listener_);
  device_.clear();
}
