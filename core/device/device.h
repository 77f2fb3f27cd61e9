#pragma once
// An opened device: register transactions, register programs, image
// listeners and capability interfaces. Main thread only, unless a concrete
// device says otherwise for its transaction operations.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/async/deferred_release.h"
#include "core/async/future.h"
#include "core/async/main_thread.h"
#include "core/async/value_future.h"
#include "core/device/device_ref.h"
#include "core/device/image_events.h"
#include "core/device/register_program.h"

class DeviceInterfaceImpl;

class DeviceImpl {
 public:
  // `name` is the device path it was opened with (type + ":" + serial).
  // Starts with one reference, owned by the creator (DeviceRef::adopt).
  explicit DeviceImpl(std::string name);
  DeviceImpl(const DeviceImpl&) = delete;
  DeviceImpl& operator=(const DeviceImpl&) = delete;

  // Periodic work, every application tick (serviceDevices).
  virtual void service() {}
  virtual ~DeviceImpl();

  // Register transactions. A program submits all its transactions at once;
  // the device carries them out in submission order. Polling an id the
  // device no longer knows reports completion with ok false.
  virtual int beginRegisterRead(std::uint32_t address) = 0;
  virtual bool pollRegisterRead(int id, bool& ok, std::uint32_t& value) = 0;
  virtual void cancelRegisterRead(int id) = 0;
  // mask 0xFFFFFFFF is a plain write.
  virtual int beginRegisterWrite(std::uint32_t address, std::uint32_t value, std::uint32_t mask) = 0;
  virtual bool pollRegisterWrite(int id, bool& ok) = 0;
  virtual void cancelRegisterWrite(int id) = 0;

  // Firmware programming; devices that cannot do it ignore the call.
  // The device posts to the three targets from its own thread.
  virtual void upgradeFirmware(const std::vector<std::uint8_t>& image, const ValueFuture_<std::string>& message,
                               const ValueFuture_<int>& progress, const ValueFuture_<int>& status);

  // Starts a program on this device. The device keeps the program alive
  // until it completes; afterwards the caller's handle does, and a held
  // program can be re-run by its tag.
  Future_<RegisterValues> runRegisterProgram(const RegisterProgram& commands);
  Future_<RegisterValues> runRegisterProgram(const std::string& tag, const RegisterProgram& commands);
  // Restarts every live program of this device with the tag (or all of them).
  void rerunRegisterPrograms(const std::string& tag);
  void rerunAllRegisterPrograms();

  // The device's implementation of the interface type named `name`, or null.
  virtual std::shared_ptr<DeviceInterfaceImpl> getInterface(const std::string& name);

  void addImageListener(ImageEvents* listener);
  void removeImageListener(ImageEvents* listener);
  // Hands the frame to every image listener; listeners may add or remove
  // listeners (themselves included) while it runs.
  void deliverImage(const ImageFrame& frame);
  bool hasImageListeners() const { return !imageListeners_.empty(); }

  const std::string& name() const { return name_; }

  void addRef() {
    LUMARO_ASSERT_MAIN_THREAD();
    ++refs_;
  }
  void release() {
    LUMARO_ASSERT_MAIN_THREAD();
    if (--refs_ > 0) return;
    // Weak handles see it gone before any of its destructors runs.
    *weak_ = nullptr;
    delete this;
  }
  int refCount() const { return refs_; }

  // Number of programs the device is keeping alive until they complete.
  std::size_t runningProgramCount() const { return programs_.size(); }

  // Points at this device while it lives (DeviceWeakRef); null after.
  const std::shared_ptr<DeviceImpl*>& weakToken() const { return weak_; }

 private:
  struct RunningProgram {
    Future_<RegisterValues> program;
    FutureHandle continuation;
  };
  void retireProgram(int serial);

  std::int32_t refs_ = 1;
  std::shared_ptr<DeviceImpl*> weak_;
  std::string name_;
  std::set<ImageEvents*> imageListeners_;
  std::map<std::int32_t, RunningProgram> programs_;
  std::int32_t nextProgramSerial_ = 1;
};

// The text before the first ":" of the device's name; "<null>" without ":".
std::string deviceType(const std::string& deviceName);
std::string deviceType(const DeviceImpl& device);
// The text after the first ":"; "<null>" without ":".
std::string deviceSerial(const std::string& deviceName);
// type + ":" + serial.
std::string devicePath(const std::string& type, const std::string& serial);

// Every live device, ordered by identity.
const std::set<DeviceImpl*>& liveDevices();

// Runs service on every live device, then drops the deferred handles. Runs
// in the application tick after coreTick.
void serviceDevices();
