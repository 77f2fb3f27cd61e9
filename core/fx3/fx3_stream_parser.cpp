/*
 * Runs the packet state machine over a chain of borrowed byte spans. append adds a span; parse
 * reads sync words, position words and payloads across span boundaries through readWord and read;
 * takeConsumed hands fully read spans back by ticket. Each payload lands in one tall GRAY8 picture
 * at the byte offset its position word gives. A position that moves backwards emits the picture as
 * a frame and starts a fresh one. Every read keeps cursor_ and available_ in step, and
 * detachUnread copies the unread tail into carry_ so the owner can reclaim all its buffers.
 */
#include "core/fx3/fx3_stream_parser.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/usb/camera_protocol.h"

using namespace camproto;

namespace {
// Positions count 16-bit units over the whole picture.
constexpr std::uint32_t kPositionsPerPicture = kCaptureBytes / 2;  // 902400
constexpr std::int32_t kPictureHeight = kSensorHeight * kSensorCount;
constexpr std::uint64_t kNanosPerSecond = 1000000000ull;

// Assembles the four bytes least significant first, whatever the host's byte order.
std::uint32_t loadLE32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
}  // namespace

FX3StreamParser::FX3StreamParser(std::string source, const UID& streamUid, FrameSink sink)
    : source_(std::move(source)), streamUid_(streamUid), sink_(std::move(sink)) {
  chain_.reserve(8);
  // The picture is made here so pixels_ points into a plane before the first payload is copied.
  newPicture();
}

void FX3StreamParser::append(const std::uint8_t* data, std::size_t length, std::size_t ticket) {
  chain_.push_back(Span{data, length, 0, ticket});
  available_ += length;
  // Moves the cursor past a zero-length span, which would otherwise stay as the first span with
  // unread bytes.
  skipConsumedSpans();
}

bool FX3StreamParser::takeConsumed(std::size_t& ticket) {
  // Spans before cursor_ are fully read, so each is erased from the front. The parser's own carry
  // span is dropped without being reported, and the loop goes on to the next span.
  while (cursor_ > 0) {
    const std::size_t front = chain_.front().ticket;
    chain_.erase(chain_.begin());
    --cursor_;
    if (front != kCarryTicket) {
      ticket = front;
      return true;
    }
  }
  return false;
}

void FX3StreamParser::detachUnread() {
  // read consumes every chained byte, so all spans before the new carry span become takeable. An
  // empty tail yields an empty carry span, which the cursor skips at once.
  std::vector<std::uint8_t> unread(available_);
  read(unread.data(), unread.size());
  carry_ = std::move(unread);
  chain_.push_back(Span{carry_.data(), carry_.size(), 0, kCarryTicket});
  available_ = carry_.size();
  skipConsumedSpans();
}

void FX3StreamParser::skipConsumedSpans() {
  while (cursor_ < chain_.size() && chain_[cursor_].pos == chain_[cursor_].length) ++cursor_;
}

// The caller must ensure n <= available_. The loop copies from successive spans and advances the
// cursor as each one empties.
void FX3StreamParser::read(std::uint8_t* out, std::size_t n) {
  available_ -= n;
  while (n > 0) {
    Span& s = chain_[cursor_];
    const std::size_t take = std::min(n, s.length - s.pos);
    std::memcpy(out, s.data + s.pos, take);
    s.pos += take;
    out += take;
    n -= take;
    skipConsumedSpans();
  }
}

std::uint32_t FX3StreamParser::readWord() {
  Span& s = chain_[cursor_];
  // Fast path when the word lies wholly in the current span. Otherwise read gathers it across the
  // boundary, e.g. 3 bytes from one span and 1 from the next.
  if (s.length - s.pos >= 4) {
    const std::uint32_t w = loadLE32(s.data + s.pos);
    s.pos += 4;
    available_ -= 4;
    skipConsumedSpans();
    return w;
  }
  std::uint8_t bytes[4];
  read(bytes, 4);
  return loadLE32(bytes);
}

void FX3StreamParser::parse() {
  while (true) {
    switch (state_) {
      case State::SeekSync:
        // The search moves in whole words, as the camera aligns its packets.
        if (available_ < 4) return;
        if (readWord() == kSyncWord) state_ = State::ReadPosition;
        break;
      case State::ReadPosition: {
        if (available_ < 4) return;
        lastPositionWord_ = readWord();
        // The masked position wraps into one picture. For example, with the 512-byte payload the
        // header describes, position 300 is byte 600 and rounds down to offset 512.
        position_ = (lastPositionWord_ & kPositionMask) % kPositionsPerPicture;
        const std::size_t offset = (std::size_t(2) * position_) / kPacketPayload * kPacketPayload;
        sensorSlot_ = int(std::size_t(2) * position_ / kSensorBytes);
        if (offset == 0) {
          // No packet belongs at offset 0: its payload is searched for sync words.
          state_ = State::SeekSync;
          break;
        }
        // An offset lower than the last packet's means a new picture has begun. An equal offset
        // overwrites the same slot without emitting.
        if (offset < currentOffset_) emitFrame();
        currentOffset_ = offset;
        state_ = State::CopyPayload;
        break;
      }
      case State::CopyPayload:
        // Guards the copy from writing past the plane; the payload is then left in the stream to
        // be searched for sync words.
        if (currentOffset_ >= kCaptureBytes) {
          state_ = State::SeekSync;
          break;
        }
        if (available_ < kPacketPayload) return;
        read(pixels_ + currentOffset_, kPacketPayload);
        state_ = State::SeekSync;
        break;
    }
  }
}

void FX3StreamParser::emitFrame() {
  ImageFrame frame;
  frame.tag = 1;
  frame.source = source_;
  frame.stream_uid = streamUid_;
  frame.index = static_cast<std::int32_t>(counter_);
  // Computed in 64 bits so counter_ times a billion cannot overflow. With 30 captures per second,
  // counter 3 gives 100000000 ns.
  frame.timestamp = static_cast<std::int64_t>(std::uint64_t(counter_) * kNanosPerSecond / kCapturesPerSecond);
  ++counter_;
  // Region k is sensor k in panorama order; the stream carries the sensors
  // in slot order, so sensor k sits in the slot kSensorSlot[k].
  ImageRegions regions;
  regions.reserve(kSensorCount);
  for (int k = 0; k < kSensorCount; ++k)
    regions.push_back(ImageRegion{0, kSensorHeight * kSensorSlot[k], kSensorWidth, kSensorHeight});
  picture_.setRegions(regions);
  // The finished picture moves into the frame, and a new one is made before the sink runs, so
  // later packets never write into the emitted image.
  frame.image = std::move(picture_);
  newPicture();
  sink_(std::move(frame));
}

void FX3StreamParser::newPicture() {
  // Rows without padding, so a byte offset of the stream is an offset into
  // the plane.
  picture_ = Image::create(GRAY8, kSensorWidth, kPictureHeight, kSensorWidth);
  pixels_ = picture_.plane(0);
}
