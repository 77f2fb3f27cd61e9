#pragma once
// Fault knobs of a simulated camera, for tests. Any thread may set them;
// they act on the next packet, control transfer or erase.

#include <atomic>
#include <cstdint>

struct SimFaults {
  // Packets are counted across captures; "every N" hits packets N-1, 2N-1, ...
  std::atomic<int> dropPacketEvery{0};     // such packets are not sent at all
  std::atomic<int> corruptPacketEvery{0};  // such packets carry a damaged sync word
  std::atomic<int> garbageEvery{0};        // such packets are preceded by garbage bytes
  std::atomic<int> garbageBytes{12};
  // The next `failControlTransfers` control transfers fail (stall); only
  // those with request `failControlRequest` when it is non-zero.
  std::atomic<int> failControlTransfers{0};
  std::atomic<int> failControlRequest{0};
  // When positive: the camera unplugs itself after sending this many more
  // complete captures.
  std::atomic<int> unplugAfterCaptures{0};
  // Flash erases report busy for as long as this is set.
  std::atomic<bool> stallErases{false};
  // The moving parts of the procedural scene stand still (at capture 0).
  std::atomic<bool> freezeScene{false};

  // True when this control transfer is to fail; counts it.
  bool takeControlFailure(std::uint8_t request);
  static bool hits(int every, std::uint64_t counter) { return every > 0 && counter % every == std::uint64_t(every) - 1; }
};
