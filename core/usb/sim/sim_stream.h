#pragma once
// The bulk stream of one open simulated camera. A producer thread renders a
// capture every 1/60 s (paced by the steady clock, started by the first
// submitted transfer) into the camera's buffer, which holds one capture
// besides the one being sent; a capture that finds the buffer full is
// dropped, as on the camera when the host does not read. Stream bytes go
// into submitted transfers in submission order; a transfer ends when it is
// full or when a capture ends (the camera flushes its last, short packet).

#include <cstdint>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "core/async/mutex.h"
#include "core/usb/sim/sim_packetizer.h"

struct SimFaults;

// What the stream needs from its camera.
class SimStreamSource {
 public:
  virtual ~SimStreamSource() = default;
  // Producer thread: renders capture `number` into camproto::kCaptureBytes.
  virtual void renderCapture(std::uint64_t number, std::uint8_t* capture) = 0;
  // A capture has been sent completely. Called without the stream's lock
  // (the camera may unplug itself here).
  virtual void captureSent() = 0;
};

// One transfer's state; guarded by the owning stream's mutex.
struct SimTransferState {
  enum class Phase { Idle, Pending, Ended };
  std::uint8_t* buffer = nullptr;
  std::size_t length = 0;
  std::size_t filled = 0;
  Phase phase = Phase::Idle;
  bool success = false;
};

class SimStream {
 public:
  SimStream(SimStreamSource& source, SimFaults& faults);
  ~SimStream();
  SimStream(const SimStream&) = delete;
  SimStream& operator=(const SimStream&) = delete;

  bool submit(SimTransferState& t);
  bool wait(SimTransferState& t, int timeoutMs);
  bool finish(SimTransferState& t, std::size_t& received);
  void forget(SimTransferState& t);
  // Ends every pending transfer unsuccessfully; streaming goes on.
  void abort();
  // The camera left the bus: pending transfers fail, new ones are refused,
  // the producer stops. Any thread, also the producer itself.
  void disconnect();

  std::uint64_t capturesDropped() const;

 private:
  struct Capture {
    std::vector<std::uint8_t> bytes;
    std::uint64_t number = 0;
  };

  void run();
  int fill() LUMARO_REQUIRES(mutex_);  // returns the captures completed
  void end(SimTransferState& t, bool success) LUMARO_REQUIRES(mutex_);
  void failPending() LUMARO_REQUIRES(mutex_);
  void notifySent(int captures);

  SimStreamSource& source_;
  // Also guards every SimTransferState of this stream.
  mutable Mutex mutex_;
  ConditionVariable wake_;   // producer: stop or disconnect
  ConditionVariable ended_;  // transfer owners: a transfer ended
  bool stop_ LUMARO_GUARDED_BY(mutex_) = false;
  bool gone_ LUMARO_GUARDED_BY(mutex_) = false;
  std::deque<SimTransferState*> pending_ LUMARO_GUARDED_BY(mutex_);
  std::deque<std::unique_ptr<Capture>> ready_ LUMARO_GUARDED_BY(mutex_);
  std::vector<std::unique_ptr<Capture>> spare_ LUMARO_GUARDED_BY(mutex_);
  std::unique_ptr<Capture> current_ LUMARO_GUARDED_BY(mutex_);  // being sent by packetizer_
  SimPacketizer packetizer_ LUMARO_GUARDED_BY(mutex_);
  std::uint64_t dropped_ LUMARO_GUARDED_BY(mutex_) = 0;
  std::thread producer_ LUMARO_GUARDED_BY(mutex_);
};
