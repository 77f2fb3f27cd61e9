#include "core/device/device.h"

#include <algorithm>
#include <vector>

#include "core/async/function_future.h"
#include "core/device/register_program_future.h"

namespace {

// Process-wide registries; never destroyed, so static devices and drivers
// may leave them during exit in any order.
std::set<DeviceImpl*>& deviceRegistry() {
  static auto* r = new std::set<DeviceImpl*>;
  return *r;
}

std::string splitName(const std::string& name, bool before) {
  const auto colon = name.find(':');
  if (colon == std::string::npos) return "<null>";
  return before ? name.substr(0, colon) : name.substr(colon + 1);
}

}  // namespace

// DeviceRef

DeviceRef DeviceRef::share(DeviceImpl* d) {
  if (d) d->addRef();
  return adopt(d);
}

DeviceRef::DeviceRef(const DeviceRef& o) : p_(o.p_) {
  if (p_) p_->addRef();
}

DeviceRef& DeviceRef::operator=(const DeviceRef& o) {
  if (o.p_) o.p_->addRef();
  DeviceImpl* old = p_;
  p_ = o.p_;
  if (old) old->release();
  return *this;
}

DeviceRef& DeviceRef::operator=(DeviceRef&& o) noexcept {
  if (this != &o) {
    DeviceImpl* old = p_;
    p_ = o.p_;
    o.p_ = nullptr;
    if (old) old->release();
  }
  return *this;
}

DeviceRef::~DeviceRef() {
  if (p_) p_->release();
}

void DeviceRef::clear() {
  DeviceImpl* old = p_;
  p_ = nullptr;
  if (old) old->release();
}

DeviceWeakRef::DeviceWeakRef(DeviceImpl* d) {
  if (d) token_ = d->weakToken();
}

// DeviceImpl

DeviceImpl::DeviceImpl(std::string name) : weak_(std::make_shared<DeviceImpl*>(this)), name_(std::move(name)) {
  deviceRegistry().insert(this);
}

DeviceImpl::~DeviceImpl() {
  *weak_ = nullptr;
  deviceRegistry().erase(this);
  programs_.clear();
  imageListeners_.clear();
}

void DeviceImpl::upgradeFirmware(const std::vector<std::uint8_t>&, const ValueFuture_<std::string>&,
                                 const ValueFuture_<int>&, const ValueFuture_<int>&) {}

Future_<RegisterValues> DeviceImpl::runRegisterProgram(const RegisterProgram& commands) {
  return runRegisterProgram(std::string(), commands);
}

Future_<RegisterValues> DeviceImpl::runRegisterProgram(const std::string& tag, const RegisterProgram& commands) {
  auto* program = new RegisterProgramResponseFutureImpl(this, commands, tag);
  auto handle = Future_<RegisterValues>::adopt(program);
  const std::int32_t serial = nextProgramSerial_++;
  RunningProgram& entry = programs_[serial];
  entry.program = handle;
  // The program stays alive through its handle here and through the
  // continuation's source link; the continuation only runs while the
  // program, and so this device, is alive.
  entry.continuation = functionFuture({handle}, [this, serial, program]() {
    if (program->isReady()) retireProgram(serial);
  }, false);
  // A program without transactions completed inside its constructor.
  if (program->isReady()) retireProgram(serial);
  return handle;
}

void DeviceImpl::retireProgram(int serial) {
  auto it = programs_.find(serial);
  if (it == programs_.end()) return;
  // Called from the program's own notification pass: the handles must not
  // be dropped here.
  deferRelease(std::move(it->second.program));
  deferRelease(std::move(it->second.continuation));
  programs_.erase(it);
}

namespace {
template <class Pred>
void restartLivePrograms(Pred matches) {
  // Restarting may notify listeners that drop other programs: hold the
  // matching ones first, then restart those that are still alive.
  std::vector<FutureHandle> held;
  for (RegisterProgramResponseFutureImpl* p : liveRegisterPrograms())
    if (matches(*p)) held.push_back(FutureHandle::share(p));
  for (const FutureHandle& h : held) static_cast<RegisterProgramResponseFutureImpl*>(h.get())->restart();
}
}  // namespace

void DeviceImpl::rerunRegisterPrograms(const std::string& tag) {
  restartLivePrograms([this, &tag](const RegisterProgramResponseFutureImpl& p) {
    return p.device() == this && p.tag() == tag;
  });
}

void DeviceImpl::rerunAllRegisterPrograms() {
  restartLivePrograms([this](const RegisterProgramResponseFutureImpl& p) { return p.device() == this; });
}

std::shared_ptr<DeviceInterfaceImpl> DeviceImpl::getInterface(const std::string&) { return nullptr; }

void DeviceImpl::addImageListener(ImageEvents* listener) { imageListeners_.insert(listener); }

void DeviceImpl::removeImageListener(ImageEvents* listener) { imageListeners_.erase(listener); }

void DeviceImpl::deliverImage(const ImageFrame& frame) {
  const std::vector<ImageEvents*> snapshot(imageListeners_.begin(), imageListeners_.end());
  for (ImageEvents* l : snapshot)
    if (imageListeners_.count(l)) l->onImage(frame);
}

// Free functions

std::string deviceType(const std::string& deviceName) { return splitName(deviceName, true); }
std::string deviceType(const DeviceImpl& device) { return deviceType(device.name()); }
std::string deviceSerial(const std::string& deviceName) { return splitName(deviceName, false); }
std::string devicePath(const std::string& type, const std::string& serial) { return type + ":" + serial; }

const std::set<DeviceImpl*>& liveDevices() { return deviceRegistry(); }

void serviceDevices() {
  // Hold every device for the pass: one device's service may drop the last
  // reference to another.
  std::vector<DeviceRef> devices;
  for (DeviceImpl* d : deviceRegistry()) devices.push_back(DeviceRef::share(d));
  for (const DeviceRef& d : devices) d->service();
  devices.clear();
  releaseDeferred();
}
