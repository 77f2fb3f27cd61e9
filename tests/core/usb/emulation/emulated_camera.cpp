/*
 * Puts a simulated camera on a umockdev testbed bus so code using usbfs sees a real-looking
 * device. SimBackend holds the camera model, UsbfsHandler answers the ioctls on the device node,
 * and Impl tells the handler whether that node is present. Each plug or unplug of the model is
 * counted by modelChanged. A worker thread turns each count into adding or removing the device
 * record, in order, and counts it as applied. waitSettled blocks until the two counts match, and
 * every addition takes a new device number.
 */
#include "tests/core/usb/emulation/emulated_camera.h"

#include <umockdev.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <thread>

#include "core/async/mutex.h"
#include "core/usb/sim/sim_backend.h"
#include "core/usb/usb_ids.h"
#include "tests/core/usb/emulation/usb_descriptors.h"
#include "tests/core/usb/emulation/usbfs_handler.h"

namespace {

// Every added record uses this sysfs path ("P: /devices/2-1"), and removal targets it. Device
// numbers start one below kFirstDeviceNumber, so the first addition gets 4.
constexpr char kSysPath[] = "/sys/devices/2-1";
constexpr int kFirstDeviceNumber = 4;

// Two lowercase digits per byte, so {0x12, 0xab} gives "12ab". b holds both digits plus the
// terminating NUL.
std::string hex(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  char b[3];
  for (std::uint8_t v : bytes) {
    std::snprintf(b, sizeof b, "%02x", v);
    out += b;
  }
  return out;
}

// Zero-pads both numbers to three digits, as in /dev/bus/usb/002/004 for bus 2 and device 4.
std::string devnodeOf(int devnum) {
  char node[32];
  std::snprintf(node, sizeof node, "/dev/bus/usb/%03d/%03d", EmulatedCamera::kBus, devnum);
  return node;
}

// The device's sysfs entry and udev properties, in umockdev's text form.
std::string deviceRecord(int devnum, const std::string& serial) {
  std::vector<std::uint8_t> descriptors = emucam::deviceDescriptor();
  std::vector<std::uint8_t> config = emucam::configDescriptor();
  descriptors.insert(descriptors.end(), config.begin(), config.end());
  char ids[16];
  std::snprintf(ids, sizeof ids, "%04x/%04x", kCameraVendorId, kVexa5ProductId);
  std::ostringstream r;
  // Dropping the five characters of "/dev/" leaves "bus/usb/BBB/DDD". Characters 8 to 10 of that
  // are the bus and 12 to 14 the device: "bus/usb/002/004" gives 002 and 004.
  const std::string node = devnodeOf(devnum).substr(5);  // without "/dev/"
  r << "P: /devices/2-1\n"
    << "N: " << node << "\n"
    << "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\n"
    << "E: DEVNAME=/dev/" << node << "\n"
    << "E: BUSNUM=" << node.substr(8, 3) << "\nE: DEVNUM=" << node.substr(12, 3) << "\n"
    << "E: PRODUCT=" << ids << "/100\n"
    << "A: busnum=" << EmulatedCamera::kBus << "\\n\n"
    << "A: devnum=" << devnum << "\\n\n"
    << "A: devpath=1\\n\n"
    << "A: speed=5000\\n\n"
    << "A: bConfigurationValue=1\\n\n"
    << "A: bNumConfigurations=1\\n\n"
    << "A: idVendor=" << std::string(ids, 4) << "\\n\n"
    << "A: idProduct=" << std::string(ids + 5, 4) << "\\n\n"
    << "A: serial=" << serial << "\\n\n"
    << "H: descriptors=" << hex(descriptors) << "\n";
  return r.str();
}

}  // namespace

// Returns at once when LD_PRELOAD already names the umockdev preload library. Otherwise it
// replaces the process with umockdev-wrapper running the same argv. execvp returns only on
// failure; perror then reports it and the caller carries on outside the mock.
void restartUnderUmockdevWrapper(char** argv) {
  const char* preload = std::getenv("LD_PRELOAD");
  if (preload && std::strstr(preload, "libumockdev-preload")) return;
  std::vector<char*> args{const_cast<char*>("umockdev-wrapper")};
  for (char** a = argv; *a; ++a) args.push_back(*a);
  args.push_back(nullptr);
  execvp(args[0], args.data());
  std::perror("umockdev-wrapper (package umockdev)");
}

// The handler calls these overrides on its worker thread. The plug state below is shared with the
// plug thread and with callers through mutex.
struct EmulatedCamera::Impl : UsbfsDeviceSource {
  explicit Impl(std::string serialNumber)
      : serial_(std::move(serialNumber)), backend([this] { modelChanged(); }), handler(*this) {}

  // UsbfsDeviceSource (worker thread).
  bool present(const std::string& devnode) override {
    MutexLocker lock(mutex);
    // A node from an earlier plug has a smaller number and so is never present again.
    return onBus && devnode == devnodeOf(devnum);
  }
  std::unique_ptr<UsbDevice> open() override {
    std::shared_ptr<SimCamera> cam = backend.camera(serial_);
    // Null when the backend holds no camera for this serial.
    return cam ? backend.open(cam->info()) : nullptr;
  }
  const std::string& serial() const override { return serial_; }
  // Unplugging the model counts a change through modelChanged, which the plug thread then applies
  // as a removal.
  void vanish() override { backend.unplug(serial_); }
  EmulatedBusFaults& faults() override { return busFaults; }

  // Any thread: the model was plugged or unplugged.
  void modelChanged() {
    MutexLocker lock(mutex);
    ++changes;
    wake.notify_all();
  }

  void plugLoop() {
    MutexLocker lock(mutex);
    while (true) {
      // stop is checked before any pending change, so changes still unapplied at shutdown are
      // dropped.
      wake.wait(lock, [this]() LUMARO_REQUIRES(mutex) { return stop || changes > applied; });
      if (stop) return;
      // Each change flips the plug state, in order.
      const bool add = !onBus;
      // Unlocked during the testbed calls, so present() and modelChanged() on other threads do not
      // wait on umockdev.
      lock.unlock();
      if (add) addDevice();
      else removeDevice();
      lock.lock();
      // Counted once done: waitSettled() returns with the bus as the model is.
      ++applied;
      settled.notify_all();
    }
  }

  void addDevice() {
    int number;
    {
      MutexLocker lock(mutex);
      // Incremented before attaching, so every addition gets a node no earlier plug used.
      number = ++devnum;
    }
    // The handler first, so that an open right after the uevent is answered.
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(testbed, devnodeOf(number).c_str(), handler.base(), &error)) {
      std::cerr << "emulated camera: cannot attach to " << devnodeOf(number) << ": "
                << (error ? error->message : "?") << std::endl;
      g_clear_error(&error);
    }
    {
      MutexLocker lock(mutex);
      // Set after the handler is attached but before the record exists, so present() already
      // answers for the new node when the device appears.
      onBus = true;
      ++added;
    }
    if (!umockdev_testbed_add_from_string(testbed, deviceRecord(number, serial_).c_str(), &error)) {
      std::cerr << "emulated camera: cannot add the device: " << (error ? error->message : "?") << std::endl;
      g_clear_error(&error);
    }
  }

  void removeDevice() {
    {
      MutexLocker lock(mutex);
      onBus = false;
    }
    // The remove event goes out while the device still exists in the testbed, and only then is it
    // removed.
    umockdev_testbed_uevent(testbed, kSysPath, "remove");
    umockdev_testbed_remove_device(testbed, kSysPath);
  }

  const std::string serial_;
  UMockdevTestbed* testbed = nullptr;
  EmulatedBusFaults busFaults;
  SimBackend backend;
  UsbfsHandler handler;

  // The plug state.
  Mutex mutex;
  ConditionVariable wake, settled;
  bool stop LUMARO_GUARDED_BY(mutex) = false;
  bool onBus LUMARO_GUARDED_BY(mutex) = false;
  int devnum LUMARO_GUARDED_BY(mutex) = kFirstDeviceNumber - 1;
  // Counts every addition, even one whose attach or record failed.
  int added LUMARO_GUARDED_BY(mutex) = 0;
  // changes is raised by modelChanged and applied by plugLoop. They are equal when the bus matches
  // the model.
  std::uint64_t changes LUMARO_GUARDED_BY(mutex) = 0;
  std::uint64_t applied LUMARO_GUARDED_BY(mutex) = 0;
  std::thread plugThread;
};

// The testbed is created before the plug thread starts, because addDevice uses it.
EmulatedCamera::EmulatedCamera(std::string serial) : impl_(std::make_unique<Impl>(std::move(serial))) {
  impl_->testbed = umockdev_testbed_new();
  impl_->plugThread = std::thread([this] { impl_->plugLoop(); });
}

// Stops and joins the plug thread before removing the cameras, so their unplugs are no longer
// applied to the testbed that is released next.
EmulatedCamera::~EmulatedCamera() {
  {
    MutexLocker lock(impl_->mutex);
    impl_->stop = true;
    impl_->wake.notify_all();
  }
  impl_->plugThread.join();
  impl_->backend.removeAll();
  g_object_unref(impl_->testbed);
  impl_->handler.clear();
}

bool EmulatedCamera::ok() const { return umockdev_in_mock_environment(); }

void EmulatedCamera::plug() { impl_->backend.plug(impl_->serial_); }

void EmulatedCamera::unplug() { impl_->backend.unplug(impl_->serial_); }

// Waits for the unplug to reach the bus before dropping the model. It then resets every bus fault,
// including the reaped and given counters, so a later plug starts clean.
void EmulatedCamera::forget() {
  unplug();
  waitSettled();
  impl_->backend.remove(impl_->serial_);
  EmulatedBusFaults& f = impl_->busFaults;
  f.submitErrno = 0;
  f.urbStatus = 0;
  f.shortUrbs = 0;
  f.reapErrno = 0;
  f.holdBulk = false;
  f.vanishAtSubmit = false;
  f.vanishAtReap = false;
  f.stallStringReads = 0;
  f.ignoreDiscards = false;
  f.reaped = 0;
  f.given = 0;
}

bool EmulatedCamera::waitSettled(int timeoutMs) {
  MutexLocker lock(impl_->mutex);
  // False on timeout with changes still unapplied.
  return impl_->settled.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [this]() LUMARO_REQUIRES(impl_->mutex) { return impl_->applied == impl_->changes; });
}

std::shared_ptr<SimCamera> EmulatedCamera::camera() { return impl_->backend.camera(impl_->serial_); }

EmulatedBusFaults& EmulatedCamera::busFaults() { return impl_->busFaults; }

int EmulatedCamera::deviceNumber() const {
  MutexLocker lock(impl_->mutex);
  // The number of the latest addition, or kFirstDeviceNumber - 1 before any.
  return impl_->devnum;
}

int EmulatedCamera::timesAdded() const {
  MutexLocker lock(impl_->mutex);
  return impl_->added;
}
