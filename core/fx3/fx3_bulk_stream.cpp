/*
 * Keeps a fixed set of transfers cycling. start submits kTransfersInFlight of them, and
 * serviceOldest takes the front of inFlight_ and either feeds its bytes to the parser or resubmits
 * it. A transfer's ticket is its index in transfers_. The parser hands tickets back through
 * takeConsumed once it no longer needs that buffer, and recycle resubmits those at the back.
 * refusedInARow_ is shared by every submission path.
 */
#include "core/fx3/fx3_bulk_stream.h"

#include "core/fx3/fx3_stream_parser.h"

namespace {
constexpr long kMaxTransferBytes = 4194304;
constexpr std::uint8_t kFreshBufferByte = 0xEF;  // makes unwritten bytes easy to spot
}  // namespace

int fx3PacketsPerTransfer(int maxPacketSize, bool isochronous, UsbSpeed speed, int packets) {
  if (maxPacketSize <= 0) return packets;
  // Example: maxPacketSize 49152 with 128 packets is 6291456 bytes, over the cap. 4194304 / 49152
  // = 85, rounded down to a multiple of 8, gives 80.
  if (long(maxPacketSize) * packets > kMaxTransferBytes) packets = int(kMaxTransferBytes / maxPacketSize) / 8 * 8;
  if (isochronous && (speed == UsbSpeed::High || speed == UsbSpeed::Super)) {
    if (packets < 8) packets = 8;
    packets = packets / 8 * 8;
    // After rounding, anything above 135 is at least 136, so high speed falls back to 128.
    if (speed == UsbSpeed::High && packets > 135) packets = 128;
  }
  return packets;
}

FX3BulkStream::FX3BulkStream(UsbBulkInEndpoint& endpoint, std::size_t transferLength, FX3StreamParser& parser,
                             std::function<void()> onSubmitFailure)
    : endpoint_(endpoint), length_(transferLength), parser_(parser), onSubmitFailure_(std::move(onSubmitFailure)) {}

FX3BulkStream::~FX3BulkStream() {
  endpoint_.abort();
  // Each transfer must end before its buffer goes.
  for (auto& t : transfers_)
    if (t->inFlight && t->usb) t->usb->wait(kAbortWaitMs);
  transfers_.clear();
}

void FX3BulkStream::start() {
  for (int i = 0; i < kTransfersInFlight; ++i) {
    auto t = std::make_unique<Transfer>();
    t->buffer.assign(length_, kFreshBufferByte);
    t->usb = endpoint_.createTransfer(t->buffer.data(), t->buffer.size());
    // Set before the push, so transfers_[ticket] in recycle finds this same transfer.
    t->ticket = transfers_.size();
    submit(*t);
    inFlight_.push_back(t.get());
    transfers_.push_back(std::move(t));
  }
}

bool FX3BulkStream::submit(Transfer& t) {
  t.finished = false;
  t.submitFailed = false;
  t.inFlight = true;
  if (!t.usb || !t.usb->submit()) {
    t.inFlight = false;
    t.submitFailed = true;
    ++refusedInARow_;
    if (onSubmitFailure_) onSubmitFailure_();
    return false;
  }
  refusedInARow_ = 0;
  return true;
}

bool FX3BulkStream::serviceOldest() {
  if (inFlight_.empty()) return true;
  Transfer* t = inFlight_.front();
  inFlight_.pop_front();
  // A transfer that was never accepted has nothing to wait for. It is only submitted again and
  // moved to the back.
  if (t->submitFailed) {
    const bool ok = submit(*t);
    inFlight_.push_back(t);
    return ok;
  }
  bool ok = false;
  std::size_t received = 0;
  if (!t->finished) {
    // On timeout the endpoint is aborted, and the transfer gets a short wait to end before finish
    // reads its outcome.
    if (!t->usb->wait(kWaitTimeoutMs)) {
      endpoint_.abort();
      t->usb->wait(kAbortWaitMs);
    }
    ok = t->usb->finish(received);
    if (ok) {
      t->inFlight = false;
      t->finished = true;
    }
  }
  // A failed finish, or a transfer already marked finished, is resubmitted at the back instead of
  // being parsed.
  if (!ok) {
    const bool submitted = submit(*t);
    inFlight_.push_back(t);
    return submitted;
  }
  // The fed transfer is not queued again here; it returns to inFlight_ only when recycle gets its
  // ticket back.
  feed(*t, received);
  return refusedInARow_ == 0;
}

void FX3BulkStream::feed(Transfer& t, std::size_t received) {
  parser_.append(t.buffer.data(), received, t.ticket);
  recycle();
  // Short transfers could leave every buffer waiting in the parser for the
  // rest of a packet; it then keeps those bytes itself.
  if (inFlight_.empty()) {
    parser_.detachUnread();
    recycle();
  }
  parser_.parse();
}

void FX3BulkStream::recycle() {
  std::size_t ticket = 0;
  // Each consumed ticket is resubmitted, even when an earlier submission in the loop was refused.
  while (parser_.takeConsumed(ticket)) {
    Transfer& t = *transfers_[ticket];
    submit(t);
    inFlight_.push_back(&t);
  }
}
