#pragma once
// Turns captures into the camera's byte stream: 3525 packets of 520 bytes a
// capture (sync word, position word, 512 pixel bytes), the position counting
// 16-bit units from the start of the capture. Bits 22 to 31 of the position
// word carry the low bits of the capture number. The fault knobs drop,
// damage or pad packets as they are started.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/usb/camera_protocol.h"

struct SimFaults;

class SimPacketizer {
 public:
  static constexpr std::size_t kPacketsPerCapture = camproto::kCaptureBytes / camproto::kPacketPayload;

  explicit SimPacketizer(SimFaults& faults) : faults_(faults) {}
  // Begins sending `capture` (camproto::kCaptureBytes, kept alive by the
  // caller until the capture is done).
  void start(const std::uint8_t* capture, std::uint64_t captureNumber);
  bool active() const { return capture_ != nullptr; }
  // Copies up to `length` stream bytes to `out`; returns how many. Stops
  // early at the end of the capture, after which active() is false.
  std::size_t read(std::uint8_t* out, std::size_t length);

 private:
  void beginPacket();

  SimFaults& faults_;
  const std::uint8_t* capture_ = nullptr;
  std::uint64_t captureNumber_ = 0;
  std::size_t packet_ = 0;             // next packet of the capture
  std::uint64_t packetsStarted_ = 0;   // across captures, for the fault knobs
  std::vector<std::uint8_t> pending_;  // bytes of the current packet not yet read
  std::size_t pendingPos_ = 0;
};
