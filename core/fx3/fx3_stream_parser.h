#pragma once
// Cuts the camera's bulk byte stream into frames. The stream is a run of
// 520-byte packets (sync word, position word, 512 pixel bytes); the parser
// copies each payload into one tall GRAY8 picture of the five sensors (in
// stream slot order) and, when the position goes backwards, hands the
// picture on as an ImageFrame with the five regions in panorama order.
//
// Bytes arrive as spans (the device's transfer buffers) that form a chain:
// a packet may straddle spans, and the parser reads across them without
// copying. A span stays in the chain until the parser has read all of it and
// the owner has taken it back. One thread only (the device's I/O thread).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/async/uid.h"
#include "core/image/image_frame.h"

class FX3StreamParser {
 public:
  enum class State { SeekSync, ReadPosition, CopyPayload };
  // Receives every completed frame, on the parsing thread.
  using FrameSink = std::function<void(ImageFrame&&)>;

  // Ticket of the parser's own carry span; never handed back.
  static constexpr std::size_t kCarryTicket = ~std::size_t(0);

  // Frames carry `source` (the device path) and `streamUid`.
  FX3StreamParser(std::string source, const UID& streamUid, FrameSink sink);

  // Appends `length` bytes to the chain; they must stay untouched until
  // takeConsumed hands `ticket` back.
  void append(const std::uint8_t* data, std::size_t length, std::size_t ticket);
  // Takes the front span off the chain once it has been read completely.
  bool takeConsumed(std::size_t& ticket);
  // Copies the unread bytes (always fewer than one packet) into the
  // parser's own buffer, so every appended span becomes consumed. For an
  // owner that would otherwise run out of buffers.
  void detachUnread();
  // Parses as long as the chained bytes allow.
  void parse();

  State state() const { return state_; }
  std::size_t unreadBytes() const { return available_; }
  std::size_t chainLength() const { return chain_.size(); }
  // The frame counter: the index the next frame gets.
  std::uint32_t frameCounter() const { return counter_; }
  std::uint32_t lastPositionWord() const { return lastPositionWord_; }
  // Byte offset of the newest packet in the picture.
  std::size_t currentOffset() const { return currentOffset_; }
  // The sensor slot of the newest packet (informational).
  int sensorSlot() const { return sensorSlot_; }

 private:
  struct Span {
    const std::uint8_t* data;
    std::size_t length;
    std::size_t pos;
    std::size_t ticket;
  };

  std::uint32_t readWord();
  void read(std::uint8_t* out, std::size_t n);
  void skipConsumedSpans();
  void emitFrame();
  void newPicture();

  const std::string source_;
  const UID streamUid_;
  FrameSink sink_;

  std::vector<Span> chain_;
  std::size_t cursor_ = 0;     // first span with unread bytes
  std::size_t available_ = 0;  // unread bytes in the chain
  std::vector<std::uint8_t> carry_;

  State state_ = State::SeekSync;
  std::uint32_t lastPositionWord_ = 0;
  std::uint32_t position_ = 0;
  int sensorSlot_ = 0;
  std::size_t currentOffset_ = 0;
  std::uint32_t counter_ = 0;
  Image picture_;
  std::uint8_t* pixels_ = nullptr;  // plane 0 of picture_
};
