/*
 * Drives one simulated camera's bulk stream: a producer thread renders captures on a fixed clock,
 * and host transfers are filled from them under one mutex. submit() queues a transfer and starts
 * the producer on first use. fill() copies packetizer output into the oldest pending transfer and
 * recycles finished captures through spare_. A transfer then goes through wait() and finish() back
 * to Idle, or is taken out with forget(). abort(), disconnect() and the destructor fail every
 * pending transfer, and captureSent() is called only after the lock is released.
 */
#include "core/usb/sim/sim_stream.h"

#include <chrono>

#include "core/async/thread_name.h"
#include "core/usb/camera_protocol.h"

using namespace camproto;

namespace {
// Captures the camera buffers besides the one being sent.
constexpr std::size_t kBufferedCaptures = 1;

// Offset of capture n from the producer's start; at 60 captures per second, capture 3 is due at 50
// ms.
std::chrono::nanoseconds captureTime(std::uint64_t n) {
  return std::chrono::nanoseconds(n * 1000000000ull / kCapturesPerSecond);
}
}  // namespace

SimStream::SimStream(SimStreamSource& source, SimFaults& faults) : source_(source), packetizer_(faults) {}

SimStream::~SimStream() {
  {
    MutexLocker lock(mutex_);
    stop_ = true;
    // Pending transfers end before the join so their waiters wake; notify_all after unlocking lets
    // the producer leave its wait.
    failPending();
  }
  wake_.notify_all();
  if (producer_.joinable()) producer_.join();
}

void SimStream::end(SimTransferState& t, bool success) {
  t.phase = SimTransferState::Phase::Ended;
  t.success = success;
  ended_.notify_all();
}

void SimStream::failPending() {
  for (SimTransferState* t : pending_) end(*t, false);
  pending_.clear();
}

void SimStream::notifySent(int captures) {
  for (int i = 0; i < captures; ++i) source_.captureSent();
}

bool SimStream::submit(SimTransferState& t) {
  int sent;
  {
    MutexLocker lock(mutex_);
    // A transfer still Pending is refused, so the same state is not queued twice.
    if (stop_ || gone_ || t.phase == SimTransferState::Phase::Pending) return false;
    t.phase = SimTransferState::Phase::Pending;
    t.filled = 0;
    t.success = false;
    pending_.push_back(&t);
    if (!producer_.joinable()) producer_ = std::thread([this] { run(); });
    // Bytes of an already rendered capture go in at once, so the transfer may end before submit
    // returns.
    sent = fill();
  }
  notifySent(sent);
  return true;
}

bool SimStream::wait(SimTransferState& t, int timeoutMs) {
  MutexLocker lock(mutex_);
  return ended_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [&t] { return t.phase == SimTransferState::Phase::Ended; });
}

bool SimStream::finish(SimTransferState& t, std::size_t& received) {
  MutexLocker lock(mutex_);
  if (t.phase != SimTransferState::Phase::Ended) return false;
  t.phase = SimTransferState::Phase::Idle;
  received = t.success ? t.filled : 0;
  return t.success;
}

void SimStream::forget(SimTransferState& t) {
  MutexLocker lock(mutex_);
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (*it == &t) {
      pending_.erase(it);
      break;
    }
  }
  t.phase = SimTransferState::Phase::Idle;
}

void SimStream::abort() {
  MutexLocker lock(mutex_);
  failPending();
}

void SimStream::disconnect() {
  {
    MutexLocker lock(mutex_);
    gone_ = true;
    failPending();
  }
  wake_.notify_all();
}

std::uint64_t SimStream::capturesDropped() const {
  MutexLocker lock(mutex_);
  return dropped_;
}

int SimStream::fill() {
  int completed = 0;
  while (!pending_.empty()) {
    if (!packetizer_.active()) {
      // The finished capture goes back to spare_ for the producer to reuse.
      if (current_) spare_.push_back(std::move(current_));
      if (ready_.empty()) break;
      current_ = std::move(ready_.front());
      ready_.pop_front();
      packetizer_.start(current_->bytes.data(), current_->number);
    }
    SimTransferState& t = *pending_.front();
    t.filled += packetizer_.read(t.buffer + t.filled, t.length - t.filled);
    bool captureDone = !packetizer_.active();
    if (captureDone) ++completed;
    // A capture that ends mid-transfer ends the transfer short, like the camera flushing a short
    // packet; a transfer that received nothing stays queued.
    if (t.filled == t.length || (captureDone && t.filled > 0)) {
      pending_.pop_front();
      end(t, true);
    }
  }
  return completed;
}

void SimStream::run() {
  nameCurrentThread("simcam");
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t n = 0;
  MutexLocker lock(mutex_);
  while (true) {
    const auto next = start + captureTime(n);
    if (wake_.wait_until(lock, next, [this]() LUMARO_REQUIRES(mutex_) { return stop_ || gone_; })) break;
    // With a capture already waiting, this one is counted as dropped and is not rendered.
    if (ready_.size() >= kBufferedCaptures) {
      ++dropped_;
    } else {
      std::unique_ptr<Capture> capture;
      if (!spare_.empty()) {
        capture = std::move(spare_.back());
        spare_.pop_back();
      } else {
        capture = std::make_unique<Capture>();
        capture->bytes.resize(kCaptureBytes);
      }
      capture->number = n;
      // Rendering runs unlocked so transfers can go on; stop_ and gone_ are checked again after
      // relocking.
      lock.unlock();
      source_.renderCapture(n, capture->bytes.data());
      lock.lock();
      if (stop_ || gone_) break;
      ready_.push_back(std::move(capture));
      int sent = fill();
      lock.unlock();
      notifySent(sent);
      lock.lock();
    }
    ++n;
    // Running late (a busy machine): skip the captures whose time has gone.
    auto late = std::chrono::steady_clock::now() - start;
    // Example: 100 ms after start, due is 6; with n at 4, the two missed captures are counted as
    // dropped and n becomes 6.
    std::uint64_t due = std::uint64_t(late / captureTime(1));
    if (due > n + 1) {
      dropped_ += due - n;
      n = due;
    }
  }
}
