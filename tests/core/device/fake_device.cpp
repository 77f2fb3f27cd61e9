/*
 * Runs the in-memory device and driver used by the framework tests. Submitted register
 * transactions get increasing ids and are queued, and process() carries them out in order. A poll
 * reports a finished transaction and then forgets it, so an unknown id reads as a failure. The
 * driver maps claimed handles to serials and finishes an open when polled, unless opens are held.
 * Listings copy the plugged serials when they begin, and plug or unplug raise the change count
 * only when the set really changes.
 */
#include "tests/core/device/fake_device.h"

#include <algorithm>

void FakeDevice::service() {
  ++services;
  if (processInService) process();
}

int FakeDevice::submit(const Submission& s) {
  const int id = nextId_++;
  submissions.push_back(s);
  transactions_[id].what = s;
  queue_.push_back(id);
  return id;
}

// A read is a submission with a full mask and no value.
int FakeDevice::beginRegisterRead(std::uint32_t address) { return submit({true, address, 0, 0xFFFFFFFFu}); }

int FakeDevice::beginRegisterWrite(std::uint32_t address, std::uint32_t value, std::uint32_t mask) {
  return submit({false, address, value, mask});
}

void FakeDevice::process() {
  for (int id : queue_) {
    Transaction& t = transactions_[id];
    // operator[] creates a missing register with the value 0, so a register never written reads 0.
    std::uint32_t& reg = registers[t.what.address];
    if (t.what.read)
      t.result = reg;
    else
      reg = (reg & ~t.what.mask) | t.what.value;
    t.pending = false;
  }
  queue_.clear();
}

bool FakeDevice::pollRegisterRead(int id, bool& ok, std::uint32_t& value) {
  auto it = transactions_.find(id);
  // An id that was never issued, or was cancelled or forgotten, finishes at once with ok set to
  // false.
  if (it == transactions_.end()) {
    ok = false;
    return true;
  }
  if (it->second.pending) return false;
  ok = true;
  value = it->second.result;
  // The record is erased once it has been reported, so a second poll of the same id reports
  // failure.
  transactions_.erase(it);
  return true;
}

bool FakeDevice::pollRegisterWrite(int id, bool& ok) {
  std::uint32_t ignored = 0;
  // A write takes the same path as a read, and its value is dropped.
  return pollRegisterRead(id, ok, ignored);
}

void FakeDevice::cancel(int id) {
  cancelled.push_back(id);
  transactions_.erase(id);
  queue_.erase(std::remove(queue_.begin(), queue_.end(), id), queue_.end());
}

void FakeDevice::forgetTransactions() {
  transactions_.clear();
  queue_.clear();
}

bool FakeDriver::claimHandle(int handle, const std::string& path) {
  // Paths of another type are refused, and the refused claim is not recorded.
  if (deviceType(path) != type_) return false;
  claims[handle] = deviceSerial(path);
  events.push_back("claim " + std::to_string(handle));
  return true;
}

bool FakeDriver::pollOpen(int handle, bool& ok, DeviceRef& device) {
  auto it = claims.find(handle);
  if (it == claims.end() || holdOpens) return false;
  const std::string serial = it->second;
  claims.erase(it);
  // Whether the open succeeds depends on the serial being present when the open is polled, not
  // when it was claimed.
  ok = present.count(serial) > 0;
  if (ok) device = DeviceRef::adopt(new FakeDevice(devicePath(type_, serial)));
  events.push_back("open " + std::to_string(handle) + (ok ? " ok" : " fail"));
  return true;
}

void FakeDriver::releaseHandle(int handle) {
  // Only a claim that still exists is logged as released.
  if (claims.erase(handle)) events.push_back("release " + std::to_string(handle));
}

int FakeDriver::beginEnumerate() {
  const int id = nextListing_++;
  std::vector<DeviceInfo>& list = listings_[id];
  // The listing copies the present set now, so devices plugged in later need a new listing.
  for (const std::string& serial : present) {
    DeviceInfo info;
    info.path = devicePath(type_, serial);
    info.flag1 = true;
    list.push_back(info);
  }
  return id;
}

bool FakeDriver::pollEnumerate(int requestId, bool& ok, std::vector<DeviceInfo>& list) {
  auto it = listings_.find(requestId);
  if (it == listings_.end() || holdListings) return false;
  list = it->second;
  listings_.erase(it);
  ok = true;
  return true;
}

void FakeDriver::plug(const std::string& serial) {
  // Plugging a serial that is already present leaves the change count as it is.
  if (present.insert(serial).second) ++changes_;
}

void FakeDriver::unplug(const std::string& serial) {
  if (present.erase(serial)) ++changes_;
}
