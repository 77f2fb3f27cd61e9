#include "core/fx3/fx3_device.h"

#include <chrono>
#include <utility>

#include "core/async/main_wake.h"
#include "core/async/milestones.h"
#include "core/async/thread_name.h"
#include "core/device/device_init.h"
#include "core/device/register_program_future.h"
#include "core/fx3/fx3_bulk_stream.h"
#include "core/fx3/fx3_control.h"
#include "core/fx3/fx3_scan.h"
#include "core/fx3/fx3_stream_parser.h"
#include "core/usb/camera_protocol.h"

FX3DeviceImpl* asFX3Device(DeviceImpl* device) { return dynamic_cast<FX3DeviceImpl*>(device); }

FX3DeviceImpl::FX3DeviceImpl(std::string name, std::unique_ptr<UsbDevice> usb)
    : DeviceImpl(std::move(name)), usb_(std::move(usb)), streamUid_(UID::create()), interfaces_(this) {
  if (usb_) {
    selectInterface();
    thread_ = std::thread([this] { run(); });
  }
  interfaces_.fill();
  init_ = std::dynamic_pointer_cast<DeviceInterfaces::DeviceInitImpl>(
      getInterface(interfaceName<DeviceInterfaces::DeviceInitImpl>()));
  if (init_) init_->init();
}

FX3DeviceImpl::~FX3DeviceImpl() {
  stopThread();
  endpoint_ = nullptr;
  usb_.reset();
  init_.reset();
  interfaces_.clear();
}

void FX3DeviceImpl::selectInterface() {
  const int remembered = usb_->alternateSetting();
  if (usb_->selectAlternateSetting(0)) {
    endpoint_ = usb_->bulkInEndpoint(camproto::kStreamEndpoint);
    if (endpoint_)
      packets_ = fx3PacketsPerTransfer(endpoint_->maxPacketSize(), endpoint_->isochronous(), usb_->info().speed,
                                       kPacketsPerTransfer);
  } else {
    usb_->selectAlternateSetting(remembered == 0 ? 1 : 0);
  }
}

std::size_t FX3DeviceImpl::transferLength() const {
  if (!endpoint_ || endpoint_->maxPacketSize() <= 0) return 0;
  return std::size_t(endpoint_->maxPacketSize()) * std::size_t(packets_);
}

// I/O thread

void FX3DeviceImpl::run() {
  nameCurrentThread("fx3-io");
  FX3Control control(*usb_);
  std::unique_ptr<FX3StreamParser> parser;
  std::unique_ptr<FX3BulkStream> stream;
  if (const std::size_t length = transferLength()) {
    parser = std::make_unique<FX3StreamParser>(name(), streamUid_,
                                               [this](ImageFrame&& frame) {
                                                 if (frames_.push(std::move(frame))) postService();
                                               });
    stream = std::make_unique<FX3BulkStream>(*endpoint_, length, *parser, [] { fx3CountDeviceChange(); });
    stream->start();
  }
  while (!stop_.load()) {
    if (registers_.process(control, stop_) > 0) {
      registersAnswered_.store(true);
      postService();
    }
    processEEPromRequests(control);
    processFirmwareJob(control);
    if (stream) {
      if (!stream->serviceOldest()) pause(kSubmitRetryMs);
      if (stream->refusedInARow() >= FX3BulkStream::kTransfersInFlight) lost_.store(true);
    } else {
      // Without a stream there is nothing to wait on but new work.
      pause(FX3BulkStream::kWaitTimeoutMs);
    }
  }
  // The transfers end before the parser and the USB device.
  stream.reset();
}

void FX3DeviceImpl::processEEPromRequests(FX3Control& control) {
  std::vector<EEPromRequest> batch;
  {
    MutexLocker lock(mutex_);
    batch.swap(eepromPending_);
  }
  if (batch.empty()) return;
  for (EEPromRequest& r : batch) {
    if (stop_.load()) abandon(r);
    else carryOut(r, control);
  }
  {
    MutexLocker lock(mutex_);
    for (EEPromRequest& r : batch) eepromDone_.push_back(std::move(r));
  }
  postService();
}

void FX3DeviceImpl::processFirmwareJob(FX3Control& control) {
  FX3FirmwareJob job;
  FX3FirmwareTiming timing;
  {
    MutexLocker lock(mutex_);
    if (job_.image.empty()) return;
    job = std::move(job_);
    job_ = FX3FirmwareJob();
    timing = timing_;
  }
  runFirmwareJob(job, control, timing, [this](int ms) { return pause(ms); });
  {
    // The targets are released on the main thread.
    MutexLocker lock(mutex_);
    finishedJobs_.push_back(std::move(job));
  }
  postService();
}

bool FX3DeviceImpl::pause(int ms) {
  MutexLocker lock(wakeMutex_);
  wakeCondition_.wait_for(lock, std::chrono::milliseconds(ms),
                          [this]() LUMARO_REQUIRES(wakeMutex_) { return woken_ || stop_.load(); });
  woken_ = false;
  return !stop_.load();
}

void FX3DeviceImpl::wake() {
  MutexLocker lock(wakeMutex_);
  woken_ = true;
  wakeCondition_.notify_all();
}

void FX3DeviceImpl::stopThread() {
  {
    // Under the wake lock, so a pause cannot miss it.
    MutexLocker lock(wakeMutex_);
    stop_.store(true);
    wakeCondition_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

void FX3DeviceImpl::postService() {
  if (servicePosted_.exchange(true)) return;
  // Weak: the device may go before the post runs.
  postToMain([weak = DeviceWeakRef(this)] {
    // Held for the pass: a frame's listeners may drop the last reference.
    const DeviceRef hold = weak.lock();
    if (!hold) return;
    auto* device = static_cast<FX3DeviceImpl*>(hold.get());
    device->servicePosted_.store(false);
    device->service();
    // Register results come back by this post (and the futures' own poll
    // at the step), not a third time from the step's service.
    if (device->registersAnswered_.exchange(false)) pollRegisterPrograms(device);
  });
}

// Main thread

void FX3DeviceImpl::service() {
  const bool ready = !init_ || init_->ready();
  frames_.take(delivering_);
  if (init_ && ready && dropAfterSetUp_ < 0) {
    // The set-up's register writes take effect from the next capture a
    // sensor starts: the frames assembled by now, the capture still on its
    // way over USB and the one being read out were taken before (upside
    // down, at the old exposure) and are never shown or recorded.
    delivering_.clear();
    dropAfterSetUp_ = 2;
  }
  while (dropAfterSetUp_ > 0 && !delivering_.empty()) {
    delivering_.erase(delivering_.begin());
    --dropAfterSetUp_;
  }
  if (ready && !delivering_.empty()) {
    if (!firstDelivered_) markMilestone("first camera frame");
    firstDelivered_ = true;
    for (const ImageFrame& frame : delivering_) deliverImage(frame);
  }
  delivering_.clear();

  std::vector<EEPromRequest> done;
  std::vector<FX3FirmwareJob> jobs;
  {
    MutexLocker lock(mutex_);
    done.swap(eepromDone_);
    jobs.swap(finishedJobs_);
  }
  for (EEPromRequest& r : done)
    if (r.callback) r.callback->invoke(r.data);
}

int FX3DeviceImpl::beginRegisterRead(std::uint32_t address) {
  const int id = registers_.submit(address, true, 0, 0xFFFFFFFFu);
  wake();
  return id;
}

bool FX3DeviceImpl::pollRegisterRead(int id, bool& ok, std::uint32_t& value) { return registers_.poll(id, ok, value); }

void FX3DeviceImpl::cancelRegisterRead(int id) { registers_.cancel(id); }

int FX3DeviceImpl::beginRegisterWrite(std::uint32_t address, std::uint32_t value, std::uint32_t mask) {
  const int id = registers_.submit(address, false, value, mask);
  wake();
  return id;
}

bool FX3DeviceImpl::pollRegisterWrite(int id, bool& ok) {
  std::uint32_t unused = 0;
  return registers_.poll(id, ok, unused);
}

void FX3DeviceImpl::cancelRegisterWrite(int id) { registers_.cancel(id); }

void FX3DeviceImpl::upgradeFirmware(const std::vector<std::uint8_t>& image, const ValueFuture_<std::string>& message,
                                    const ValueFuture_<int>& progress, const ValueFuture_<int>& status) {
  FX3FirmwareJob job{image, message, progress, status};
  // Nothing to program, or nobody to program it into.
  if (image.empty() || !connected()) return failFirmwareJob(job);
  {
    MutexLocker lock(mutex_);
    std::swap(job_, job);
  }
  wake();
}  // a replaced job's targets are released here, on the main thread

std::shared_ptr<DeviceInterfaceImpl> FX3DeviceImpl::getInterface(const std::string& name) {
  if (!connected()) return nullptr;
  return interfaces_.get(name);
}

void FX3DeviceImpl::queueEEPromRead(long offset, std::size_t length, std::unique_ptr<EEPromCallback> callback) {
  EEPromRequest r;
  r.offset = offset;
  r.length = length;
  r.read = true;
  r.callback = std::move(callback);
  queueEEPromRequest(std::move(r));
}

void FX3DeviceImpl::queueEEPromWrite(long offset, std::vector<std::uint8_t> data) {
  EEPromRequest r;
  r.offset = offset;
  r.length = data.size();
  r.data = std::move(data);
  queueEEPromRequest(std::move(r));
}

void FX3DeviceImpl::queueEEPromRequest(EEPromRequest&& request) {
  {
    MutexLocker lock(mutex_);
    if (connected()) {
      eepromPending_.push_back(std::move(request));
    } else {
      // Answered at the next service, so a reader is never left waiting.
      abandon(request);
      eepromDone_.push_back(std::move(request));
    }
  }
  wake();
  if (!connected()) postService();
}

void FX3DeviceImpl::setFirmwareTiming(const FX3FirmwareTiming& timing) {
  MutexLocker lock(mutex_);
  timing_ = timing;
}

void FX3DeviceImpl::disconnect() {
  if (!connected()) return;
  // Dropping the interfaces may drop the last other reference.
  const DeviceRef keep = DeviceRef::share(this);
  stopThread();
  endpoint_ = nullptr;
  usb_.reset();
  registers_.close();
  frames_.clear();
  FX3FirmwareJob unstarted;
  {
    MutexLocker lock(mutex_);
    std::swap(unstarted, job_);
    for (EEPromRequest& r : eepromPending_) {
      abandon(r);
      eepromDone_.push_back(std::move(r));
    }
    eepromPending_.clear();
  }
  if (!unstarted.image.empty()) failFirmwareJob(unstarted);
  init_.reset();
  interfaces_.clear();
  // The abandoned reads and the register programs learn it at once.
  registersAnswered_.store(true);
  postService();
}
