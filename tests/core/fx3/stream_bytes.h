#pragma once
// Builds camera stream bytes for parser tests and feeds them to a parser in
// spans of chosen sizes, giving spans back as the parser releases them.

#include <cstdint>
#include <deque>
#include <vector>

#include "core/fx3/fx3_stream_parser.h"
#include "core/usb/camera_protocol.h"

namespace streamtest {

inline void putLE32(std::vector<std::uint8_t>& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(std::uint8_t(v >> (8 * i)));
}

// The payload byte i of the packet at `offset` in capture `capture`.
inline std::uint8_t payloadByte(int capture, std::size_t offset, std::size_t i) {
  return std::uint8_t(offset / 512 * 7 + i * 3 + std::size_t(capture) * 11);
}

inline void addPacket(std::vector<std::uint8_t>& s, std::uint32_t positionWord, int capture,
                      std::uint32_t sync = camproto::kSyncWord) {
  putLE32(s, sync);
  putLE32(s, positionWord);
  const std::size_t offset = 2 * std::size_t((positionWord & camproto::kPositionMask) % 902400) / 512 * 512;
  for (std::size_t i = 0; i < 512; ++i) s.push_back(payloadByte(capture, offset, i));
}

// Every packet of a capture: positions 256, 512, ..., 902144; `highBits`
// is OR-ed into each position word.
inline void addCapture(std::vector<std::uint8_t>& s, int capture, std::uint32_t highBits = 0) {
  for (std::uint32_t pos = 256; pos < 902400; pos += 256) addPacket(s, pos | highBits, capture);
}

// Feeds bytes in spans of the given sizes (cycling through them), keeping
// each span alive until the parser gives it back.
class Feeder {
 public:
  explicit Feeder(FX3StreamParser& parser) : parser_(parser) {}

  void feed(const std::vector<std::uint8_t>& bytes, const std::vector<std::size_t>& spanSizes) {
    std::size_t at = 0;
    for (std::size_t k = 0; at < bytes.size(); ++k) {
      const std::size_t n = std::min(spanSizes[k % spanSizes.size()], bytes.size() - at);
      held_.emplace_back(bytes.begin() + long(at), bytes.begin() + long(at + n));
      parser_.append(held_.back().data(), n, nextTicket_++);
      drain();
      parser_.parse();
      at += n;
    }
  }
  void feed(const std::vector<std::uint8_t>& bytes) { feed(bytes, {bytes.size()}); }
  void detach() {
    parser_.detachUnread();
    drain();
  }
  // Takes back every span the parser has read completely.
  void drain() {
    std::size_t ticket = 0;
    while (parser_.takeConsumed(ticket)) release(ticket);
  }
  std::size_t held() const { return held_.size(); }
  bool releasedInOrder() const { return inOrder_; }

 private:
  void release(std::size_t ticket) {
    if (ticket != firstTicket_) inOrder_ = false;
    ++firstTicket_;
    held_.pop_front();
  }

  FX3StreamParser& parser_;
  std::deque<std::vector<std::uint8_t>> held_;
  std::size_t nextTicket_ = 0;
  std::size_t firstTicket_ = 0;
  bool inOrder_ = true;
};

}  // namespace streamtest
