/*
 * Slices a capture into packets on demand: start() resets the per-capture state, read() drains
 * `pending_`, and beginPacket() refills it with one framed packet, applying the fault knobs;
 * packetsStarted_ keeps counting across captures so that fault patterns span them.
 */
#include "core/usb/sim/sim_packetizer.h"

#include <algorithm>
#include <cstring>

#include "core/usb/sim/sim_faults.h"

using namespace camproto;

namespace {

void putU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

constexpr std::uint32_t kDamagedSync = kSyncWord ^ 0x00100400;

}  // namespace

void SimPacketizer::start(const std::uint8_t* capture, std::uint64_t captureNumber) {
  capture_ = capture;
  captureNumber_ = captureNumber;
  packet_ = 0;
  pending_.clear();
  pendingPos_ = 0;
}

void SimPacketizer::beginPacket() {
  pending_.clear();
  pendingPos_ = 0;
  // Dropped packets are skipped here; if all remaining ones are dropped `pending_` stays empty,
  // which read() takes as the end of the capture.
  while (packet_ < kPacketsPerCapture) {
    // Counted before the drop test, so dropped packets still advance the fault pattern.
    std::uint64_t serial = packetsStarted_++;
    std::size_t offset = packet_++ * kPacketPayload;
    if (SimFaults::hits(faults_.dropPacketEvery, serial)) continue;
    if (SimFaults::hits(faults_.garbageEvery, serial)) {
      int n = std::clamp(faults_.garbageBytes.load(), 0, 4096);
      for (int i = 0; i < n; ++i) pending_.push_back(std::uint8_t(0xA5 ^ (i * 29)));
    }
    std::size_t at = pending_.size();
    pending_.resize(at + kPacketSize);
    bool damaged = SimFaults::hits(faults_.corruptPacketEvery, serial);
    putU32(&pending_[at], damaged ? kDamagedSync : kSyncWord);
    // Packet 3 starts at byte 1536, so its position is 768; capture 1025 puts 1 into bits 22 to
    // 31.
    std::uint32_t position = std::uint32_t(offset / 2) | std::uint32_t(captureNumber_ & 0x3FF) << 22;
    putU32(&pending_[at + 4], position);
    std::memcpy(&pending_[at + 8], capture_ + offset, kPacketPayload);
    return;
  }
}

std::size_t SimPacketizer::read(std::uint8_t* out, std::size_t length) {
  std::size_t done = 0;
  while (capture_ && done < length) {
    if (pendingPos_ == pending_.size()) {
      beginPacket();
      if (pending_.empty()) {  // every packet sent
        capture_ = nullptr;
        break;
      }
    }
    // A packet may be split across calls; pendingPos_ remembers where the next call resumes.
    std::size_t n = std::min(length - done, pending_.size() - pendingPos_);
    std::memcpy(out + done, pending_.data() + pendingPos_, n);
    pendingPos_ += n;
    done += n;
  }
  // A capture whose last packet has just been read is done now, not at the
  // next call, so that its end can close the transfer.
  if (capture_ && pendingPos_ == pending_.size() && packet_ == kPacketsPerCapture) capture_ = nullptr;
  return done;
}
