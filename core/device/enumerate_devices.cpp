#include "core/device/enumerate_devices.h"

#include <algorithm>

#include "core/async/milestones.h"
#include "core/async/scheduler.h"

AsyncEnumerateDevicesImpl::AsyncEnumerateDevicesImpl(std::unique_ptr<DeviceFilter> filter)
    : filter_(std::move(filter)) {
  scheduleActivation(this);
}

AsyncEnumerateDevicesImpl::~AsyncEnumerateDevicesImpl() { stop(); }

void AsyncEnumerateDevicesImpl::activate() {
  if (!outstanding_.empty()) return;
  previous_ = std::move(current_);
  current_.clear();
  for (Driver* d : registeredDrivers()) {
    // A listing started now covers every change counted so far.
    changeCounts_[d] = d->changeCount();
    outstanding_[d] = d->beginEnumerate();
  }
  startPolling(this);
}

void AsyncEnumerateDevicesImpl::poll() {
  // The future stays polled after a listing, so a moving change count (a
  // camera plugged or unplugged) starts a new listing by itself. Counts are
  // compared only between listings: a change during a listing is not
  // forgotten but seen once that listing is over.
  if (outstanding_.empty()) {
    for (Driver* d : registeredDrivers()) {
      auto it = changeCounts_.find(d);
      if (d->changeCount() != (it == changeCounts_.end() ? 0 : it->second)) {
        activate();
        break;
      }
    }
    if (outstanding_.empty()) return;
  }

  bool anyCompleted = false;
  for (auto it = outstanding_.begin(); it != outstanding_.end();) {
    Driver* d = it->first;
    bool ok = false;
    std::vector<DeviceInfo> list;
    // A driver that left the registry will never answer.
    const bool gone = registeredDrivers().count(d) == 0;
    if (!gone && !d->pollEnumerate(it->second, ok, list)) {
      ++it;
      continue;
    }
    std::vector<DeviceInfo> kept;
    for (const DeviceInfo& info : list)
      if (!filter_ || filter_->invoke(info)) kept.push_back(info);
    it = outstanding_.erase(it);
    if (gone) continue;
    current_[d] = std::move(kept);
    anyCompleted = true;
  }
  if (!anyCompleted && !outstanding_.empty()) return;
  rebuild();
}

void AsyncEnumerateDevicesImpl::rebuild() {
  paths_.clear();
  for (const auto& entry : current_)
    for (const DeviceInfo& info : entry.second) paths_.push_back(info.path);
  // A slow driver's devices stay listed until its new listing arrives.
  for (const auto& entry : outstanding_) {
    auto prev = previous_.find(entry.first);
    if (prev == previous_.end()) continue;
    for (const DeviceInfo& info : prev->second) paths_.push_back(info.path);
  }
  std::sort(paths_.begin(), paths_.end());
  if (!paths_.empty()) markMilestone("camera listed");
  ready_ = true;
  notifyListeners(this);
}

void AsyncEnumerateDevicesImpl::stop() {
  for (const auto& entry : outstanding_)
    if (registeredDrivers().count(entry.first)) entry.first->cancelEnumerate(entry.second);
  outstanding_.clear();
  stopPolling(this);
}

Future_<std::vector<std::string>> makeEnumerateDevicesFuture(std::unique_ptr<DeviceFilter> filter) {
  return Future_<std::vector<std::string>>::adopt(new AsyncEnumerateDevicesImpl(std::move(filter)));
}
