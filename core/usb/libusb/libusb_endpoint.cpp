/*
 * Runs asynchronous bulk IN transfers on a libusb handle. createTransfer builds a LibusbTransfer
 * and records it so that abort can cancel every live one, and each transfer removes itself when
 * destroyed. A transfer cycles through submit, wait and finish. submit first waits for any earlier
 * run to end. The completion callback on the event thread sets inFlight_, done_ and success_ under
 * mutex_ and wakes the waiters. finish then collects the result once.
 */
#include "core/usb/libusb/libusb_endpoint.h"

#include <libusb.h>

#include <chrono>

#include "core/usb/usb_log.h"

namespace {
constexpr int kCancelWaitMs = 1000;
}

LibusbEndpoint::LibusbEndpoint(libusb_context* ctx, libusb_device_handle* handle, std::uint8_t address)
    : ctx_(ctx), handle_(handle), address_(address) {}

LibusbEndpoint::~LibusbEndpoint() = default;

void LibusbEndpoint::describe(int maxPacketSize, bool isochronous) {
  maxPacketSize_ = maxPacketSize;
  isochronous_ = isochronous;
}

std::unique_ptr<UsbTransfer> LibusbEndpoint::createTransfer(std::uint8_t* buffer, std::size_t length) {
  auto transfer = std::make_unique<LibusbTransfer>(*this, ctx_, handle_, address_, buffer, length);
  MutexLocker lock(mutex_);
  transfers_.insert(transfer.get());
  return transfer;
}

void LibusbEndpoint::abort() {
  MutexLocker lock(mutex_);
  // This runs under mutex_, which forget also takes, so no transfer can be destroyed while it is
  // being cancelled here.
  for (LibusbTransfer* t : transfers_) t->cancel();
}

void LibusbEndpoint::forget(LibusbTransfer* transfer) {
  MutexLocker lock(mutex_);
  transfers_.erase(transfer);
}

LibusbTransfer::LibusbTransfer(LibusbEndpoint& endpoint, libusb_context* ctx, libusb_device_handle* handle,
                               std::uint8_t address, std::uint8_t* buffer, std::size_t length)
    : endpoint_(endpoint), ctx_(ctx), transfer_(libusb_alloc_transfer(0)) {
  // A timeout of 0 means none, so a run ends only by completing, failing or being cancelled.
  libusb_fill_bulk_transfer(transfer_, handle, address, buffer, static_cast<int>(length), &LibusbTransfer::completed,
                            this, 0);
}

LibusbTransfer::~LibusbTransfer() {
  // The transfer is removed from the endpoint first so that abort no longer reaches this object.
  endpoint_.forget(this);
  cancel();
  // If the run has not ended after a second and abandon takes it over, libusb frees it later
  // through completedAbandoned. If it ended in the meantime, it is freed here.
  if (!waitEnded(kCancelWaitMs) && abandon()) {
    LUMARO_WARNING(lcUsb) << "usb: bulk transfer did not end after cancel; it is freed when it ends";
    return;
  }
  libusb_free_transfer(transfer_);
}

// libusb still owns the transfer: freeing it now would let the event thread
// write into freed memory, and its completion must not reach this object
// any more. Completions only run under libusb's event lock, so the callback
// is swapped under it. False when the transfer ended meanwhile.
bool LibusbTransfer::abandon() {
  libusb_lock_events(ctx_);
  bool inFlight;
  {
    MutexLocker lock(mutex_);
    inFlight = inFlight_;
  }
  if (inFlight) {
    transfer_->callback = &LibusbTransfer::completedAbandoned;
    transfer_->user_data = nullptr;
  }
  libusb_unlock_events(ctx_);
  return inFlight;
}

void LibusbTransfer::completedAbandoned(libusb_transfer* transfer) { libusb_free_transfer(transfer); }

void LibusbTransfer::completed(libusb_transfer* transfer) {
  auto* self = static_cast<LibusbTransfer*>(transfer->user_data);
  MutexLocker lock(self->mutex_);
  self->inFlight_ = false;
  self->done_ = true;
  self->success_ = transfer->status == LIBUSB_TRANSFER_COMPLETED;
  self->ended_.notify_all();
}

bool LibusbTransfer::waitEnded(int timeoutMs) {
  MutexLocker lock(mutex_);
  return ended_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [this]() LUMARO_REQUIRES(mutex_) { return !inFlight_; });
}

bool LibusbTransfer::submit() {
  // A cancelled run may still be on its way back from the kernel.
  if (!waitEnded(kCancelWaitMs)) return false;
  {
    MutexLocker lock(mutex_);
    inFlight_ = true;
    done_ = false;
    success_ = false;
  }
  if (libusb_submit_transfer(transfer_) == 0) return true;
  MutexLocker lock(mutex_);
  // A rejected submission clears inFlight_, so the next submit does not wait.
  inFlight_ = false;
  return false;
}

bool LibusbTransfer::wait(int timeoutMs) {
  MutexLocker lock(mutex_);
  return ended_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [this]() LUMARO_REQUIRES(mutex_) { return done_; });
}

bool LibusbTransfer::finish(std::size_t& received) {
  MutexLocker lock(mutex_);
  // Calling finish before the run ends returns false and leaves received unchanged. done_ is
  // cleared here so each result is collected once, and a later wait blocks until the next run
  // ends.
  if (!done_) return false;
  done_ = false;
  received = success_ ? static_cast<std::size_t>(transfer_->actual_length) : 0;
  return success_;
}

void LibusbTransfer::cancel() {
  bool inFlight;
  {
    MutexLocker lock(mutex_);
    inFlight = inFlight_;
  }
  // Outside our lock: libusb may be delivering the completion right now.
  if (inFlight) libusb_cancel_transfer(transfer_);
}
