#pragma once
// An opened FX3 camera. Its I/O thread carries register transactions, EEPROM
// requests and firmware programming as vendor requests and keeps the bulk
// stream flowing; the main thread submits work and receives frames, EEPROM
// results and register results in service(), which the I/O thread posts to
// the main thread (postToMain) as soon as it has any of them.
//
// Threads: everything public is for the main thread; the transaction
// operations may also be called from other threads.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/async/mutex.h"
#include "core/async/uid.h"
#include "core/device/device.h"
#include "core/device/device_interfaces.h"
#include "core/fx3/fx3_eeprom_request.h"
#include "core/fx3/fx3_firmware_job.h"
#include "core/fx3/fx3_frame_queue.h"
#include "core/fx3/fx3_register_queue.h"
#include "core/usb/usb_device.h"

namespace DeviceInterfaces {
class DeviceInitImpl;
}

class FX3DeviceImpl : public DeviceImpl {
 public:
  static constexpr int kPacketsPerTransfer = 128;
  // After a failed submission the I/O thread waits this long before trying
  // again, rather than spinning on a vanished device.
  static constexpr int kSubmitRetryMs = 10;

  // Takes the open USB device, selects the streaming interface, starts the
  // I/O thread, creates the interfaces and starts the device's set-up.
  FX3DeviceImpl(std::string name, std::unique_ptr<UsbDevice> usb);
  // Stops the I/O thread and closes the USB device first.
  ~FX3DeviceImpl() override;

  // Delivers the frames assembled since the last call (once the device's
  // set-up is done) and runs the callbacks of finished EEPROM reads. The
  // posted service also lets the device's running register programs take
  // their results.
  void service() override;

  int beginRegisterRead(std::uint32_t address) override;
  bool pollRegisterRead(int id, bool& ok, std::uint32_t& value) override;
  void cancelRegisterRead(int id) override;
  int beginRegisterWrite(std::uint32_t address, std::uint32_t value, std::uint32_t mask) override;
  bool pollRegisterWrite(int id, bool& ok) override;
  void cancelRegisterWrite(int id) override;

  // Replaces a job that has not started yet.
  void upgradeFirmware(const std::vector<std::uint8_t>& image, const ValueFuture_<std::string>& message,
                       const ValueFuture_<int>& progress, const ValueFuture_<int>& status) override;

  // Null for every name once the device is disconnected.
  std::shared_ptr<DeviceInterfaceImpl> getInterface(const std::string& name) override;

  // EEPROM requests (EEPromImpl_fx3); a read's callback runs in service().
  void queueEEPromRead(long offset, std::size_t length, std::unique_ptr<EEPromCallback> callback);
  void queueEEPromWrite(long offset, std::vector<std::uint8_t> data);

  // Closes the connection: stops and joins the I/O thread and closes the
  // USB device. Pending transactions are forgotten (their programs complete
  // with ok false), pending EEPROM reads answered empty, a firmware job not
  // yet started fails, and the interfaces are dropped (they may hold the
  // device). The object lives on while referenced. Idempotent.
  void disconnect();
  bool connected() const { return usb_ != nullptr; }

  // The stream has been refused on every transfer since its last success:
  // the USB device is gone, even if the camera has come back since. Any
  // thread.
  bool usbLost() const { return lost_.load(); }

  bool hasBulkEndpoint() const { return endpoint_ != nullptr; }
  int packetsPerTransfer() const { return packets_; }
  std::size_t transferLength() const;
  // Frames dropped because the ready queue was full.
  std::uint64_t framesDropped() const { return frames_.dropped(); }
  const UID& streamUid() const { return streamUid_; }
  // How long firmware programming waits for a sector erase.
  void setFirmwareTiming(const FX3FirmwareTiming& timing);

 private:
  void selectInterface();
  void run();  // the I/O thread
  void queueEEPromRequest(EEPromRequest&& request);
  void processEEPromRequests(FX3Control& control);
  void processFirmwareJob(FX3Control& control);
  // Waits up to `ms` or until woken; false when the thread is to stop.
  bool pause(int ms);
  void wake();
  void stopThread();
  // Any thread: something waits for the main thread; posts one service
  // unless one is on its way.
  void postService();

  // A service is on its way to the main thread.
  std::atomic<bool> servicePosted_{false};
  // Set when transactions were carried out (or forgotten) since the last
  // posted service, which then lets the register programs look.
  std::atomic<bool> registersAnswered_{false};

  std::unique_ptr<UsbDevice> usb_;  // null once disconnected
  std::atomic<bool> stop_{false};
  std::atomic<bool> lost_{false};
  std::thread thread_;
  UsbBulkInEndpoint* endpoint_ = nullptr;  // owned by usb_
  int packets_ = kPacketsPerTransfer;
  const UID streamUid_;

  std::shared_ptr<DeviceInterfaces::DeviceInitImpl> init_;
  InterfaceCache interfaces_;

  FX3FrameQueue frames_;
  std::vector<ImageFrame> delivering_;  // main thread: the swapped-out frames
  bool firstDelivered_ = false;         // main thread
  // Main thread: captures still to drop once the set-up is done (the ones
  // on their way and being read out then were taken before it).
  int dropAfterSetUp_ = -1;

  FX3RegisterQueue registers_;

  // The firmware job, EEPROM lists and timing; never held together with the
  // register queue's lock.
  Mutex mutex_;
  FX3FirmwareJob job_ LUMARO_GUARDED_BY(mutex_);
  std::vector<FX3FirmwareJob> finishedJobs_ LUMARO_GUARDED_BY(mutex_);  // released on the main thread
  FX3FirmwareTiming timing_ LUMARO_GUARDED_BY(mutex_);
  std::vector<EEPromRequest> eepromPending_ LUMARO_GUARDED_BY(mutex_);
  std::vector<EEPromRequest> eepromDone_ LUMARO_GUARDED_BY(mutex_);

  // Wakes the I/O thread between transfers when there is no stream to wait on.
  Mutex wakeMutex_;
  ConditionVariable wakeCondition_;
  bool woken_ LUMARO_GUARDED_BY(wakeMutex_) = false;
};

// The FX3 device behind a device pointer, or null.
FX3DeviceImpl* asFX3Device(DeviceImpl* device);
