// The camera's bulk stream is outside input: a faulty or hostile device may
// send anything, cut anywhere. The first eight bytes choose the span sizes
// the bytes arrive in (four 16-bit sizes, used in turn) and how often the
// owner runs short of buffers and detaches the unread rest; the remaining
// bytes are the stream. Every frame handed on must be a whole picture with
// its five regions inside it, and the parser must give back every span.

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

#include "core/fx3/fx3_stream_parser.h"
#include "core/usb/camera_protocol.h"

namespace {

std::uint16_t load16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

void checkFrame(const ImageFrame& frame, std::uint32_t expectedIndex) {
  Image image = frame.image;
  if (image.empty() || image.format() != GRAY8 || image.width() != camproto::kSensorWidth ||
      image.height() != camproto::kSensorHeight * camproto::kSensorCount || !image.plane(0))
    std::abort();
  if (frame.index != std::int32_t(expectedIndex)) std::abort();
  const ImageRegions regions = image.regions();
  if (regions.size() != std::size_t(camproto::kSensorCount)) std::abort();
  for (const ImageRegion& r : regions)
    if (r.x < 0 || r.y < 0 || r.x + r.width > image.width() || r.y + r.height > image.height()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  std::size_t spans[4];
  for (int i = 0; i < 3; ++i) spans[i] = std::size_t(load16(data + 2 * i) % 4096) + 1;
  const std::uint16_t control = load16(data + 6);
  spans[3] = std::size_t(control % 2048) + 1;
  const unsigned detachEvery = (control >> 11) + 1;  // 1..32 spans
  data += 8;
  size -= 8;

  std::uint32_t frames = 0;
  FX3StreamParser parser("vexa5u3mt9v022:FUZZ", UID(), [&frames](ImageFrame&& f) { checkFrame(f, frames++); });
  // Spans stay alive until the parser gives them back, in order.
  std::deque<std::vector<std::uint8_t>> held;
  std::size_t nextTicket = 0, firstHeld = 0;
  auto drain = [&] {
    std::size_t ticket = 0;
    while (parser.takeConsumed(ticket)) {
      if (ticket != firstHeld || held.empty()) std::abort();
      held.pop_front();
      ++firstHeld;
    }
  };
  std::size_t at = 0;
  for (unsigned k = 0; at < size; ++k) {
    const std::size_t n = std::min(spans[k % 4], size - at);
    held.emplace_back(data + at, data + at + n);
    parser.append(held.back().data(), n, nextTicket++);
    parser.parse();
    drain();
    if ((k + 1) % detachEvery == 0) {
      parser.detachUnread();
      drain();
      if (!held.empty() || parser.unreadBytes() >= camproto::kPacketSize) std::abort();
    }
    at += n;
  }
  return 0;
}
