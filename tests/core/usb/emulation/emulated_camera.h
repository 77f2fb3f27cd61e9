#pragma once
// A five-sensor camera on an emulated USB bus, for running the libusb
// backend without hardware. umockdev (the program runs under
// umockdev-wrapper) gives libusb a sysfs entry for the camera and a
// /dev/bus/usb/BBB/DDD node whose usbdevfs ioctls are answered here, from the
// simulated camera's own model (SimCamera behind a SimDevice: vendor
// requests, registers, EEPROM, flash, the bulk stream). The model's plug
// state drives the bus: an unplug or a reboot removes the device (a "remove"
// uevent), a plug adds it again with the next device number (an "add"
// uevent) in the same port, so its path stays "usb:2-1".
//
// Threads:
// - umockdev's worker thread (its private GMainContext, iterated by
//   umockdev) runs every ioctl, of this process's libusb and of child
//   processes started with this environment (lumaro-cli in the tests) alike:
//   it alone owns the per-connection state (the open SimDevice, the URBs in
//   flight). Client memory (URBs, their buffers) is only read and written
//   through umockdev's resolve/complete, which copies it on the client's
//   side of the socket. A bulk URB is a SimTransfer on the
//   SimDevice's stream, filled by the stream's producer thread under the
//   stream's lock; the worker collects it when libusb reaps.
// - The plug thread (ours) alone changes the testbed (adds and removes the
//   device, sends uevents). The model reports each plug change from whatever
//   thread made it (the worker for a reboot request, the stream's producer
//   for an unplug after N captures, the model's timer for the return after a
//   reboot, the test's thread); the report only wakes the plug thread.
// - Tests read and poke the model through camera() and busFaults() from any
//   thread (the model is thread-safe, the fault knobs are atomic).
//
// One per process, made before the first UsbAccess::instance(): it sets
// UMOCKDEV_DIR, which libusb's device scan and hot-plug monitor then read.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/usb/sim/sim_camera.h"

// Faults of the bus itself, for the ioctls after they are set. Any thread.
struct EmulatedBusFaults {
  // The next bulk URB submission fails with this errno (ENODEV: the device
  // left between two submissions).
  std::atomic<int> submitErrno{0};
  // The next bulk URB ends with this status (-EPIPE: stalled endpoint,
  // -EOVERFLOW: the device sent more than asked, -EPROTO ...) and no data.
  std::atomic<int> urbStatus{0};
  // The next this-many bulk URBs end early, after a third of their length
  // (not a multiple of the packet size: a short packet).
  std::atomic<int> shortUrbs{0};
  // The next reap fails with this errno (ENODEV: the device vanished while
  // URBs were in flight).
  std::atomic<int> reapErrno{0};
  // The camera leaves the bus at the next bulk URB submission (which fails
  // with ENODEV) or at the next reap (which fails with ENODEV while URBs
  // are still in flight), as when the cable is pulled at that moment.
  std::atomic<bool> vanishAtSubmit{false};
  std::atomic<bool> vanishAtReap{false};
  // The next this-many string descriptor requests stall (a camera still
  // starting up).
  std::atomic<int> stallStringReads{0};
  // While set, bulk URBs get no data (a device that stopped sending: the
  // host's waits time out).
  std::atomic<bool> holdBulk{false};
  // While set, cancelled URBs carry on as if not cancelled (a controller
  // slow to unlink them).
  std::atomic<bool> ignoreDiscards{false};
  // Grows by one at each URB reaped.
  std::atomic<int> reaped{0};
  // Grows by one at each fault given (a held URB counts when the host
  // cancels it).
  std::atomic<int> given{0};
};

// A program that makes an EmulatedCamera calls this first: when it was not
// started under umockdev-wrapper it starts itself again under it (and does
// not return unless that fails).
void restartUnderUmockdevWrapper(char** argv);

class EmulatedCamera {
 public:
  // Makes the testbed; the camera is made at its first plug. False from
  // ok() when the program does not run under umockdev-wrapper.
  explicit EmulatedCamera(std::string serial);
  ~EmulatedCamera();
  EmulatedCamera(const EmulatedCamera&) = delete;
  EmulatedCamera& operator=(const EmulatedCamera&) = delete;

  bool ok() const;
  // Plugs or unplugs the camera; the bus follows on the plug thread. A plug
  // after forget() makes a new camera, with its memories in the then
  // current data directory (each test has its own HOME).
  void plug();
  void unplug();
  // Unplugs (waiting for the bus), drops the camera and clears the bus
  // faults.
  void forget();
  // Waits (at most `timeoutMs`) until the bus shows the model's plug state.
  bool waitSettled(int timeoutMs = 30000);

  // The model: registers, EEPROM, flash, captures sent, its fault knobs.
  // Null before the first plug.
  std::shared_ptr<SimCamera> camera();
  EmulatedBusFaults& busFaults();
  // The device number of the current (or last) plug, and how many times the
  // device was added to the bus.
  int deviceNumber() const;
  int timesAdded() const;
  static constexpr int kBus = 2;
  static constexpr const char* kPath = "usb:2-1";

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};
