/*
 * Builds the camera's vendor control requests. Register access packs the address and value
 * little-endian into an 8-byte OUT payload. A register read first writes the address to a select
 * register, then reads 4 bytes. EEPROM transfers are split by fx3EEPromChunks, with the EEPROM
 * offset in wIndex. out and in succeed only when exactly the requested byte count moved within
 * kTimeoutMs.
 */
#include "core/fx3/fx3_control.h"

#include <algorithm>

#include "core/usb/camera_protocol.h"

using namespace camproto;

namespace {
// A device that reports no control packet size still takes the smallest a
// USB device may have.
constexpr std::size_t kMinControlPacket = 8;

void storeLE32(std::uint8_t* p, std::uint32_t v) {
  // Low byte first: 0x11223344 is stored as 44 33 22 11.
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}
}  // namespace

std::vector<FX3Chunk> fx3EEPromChunks(long offset, std::size_t length, int maxPacketSize) {
  std::vector<FX3Chunk> chunks;
  // The whole range must end at or before 0x10000. Offset 0xFFF0 with length 0x20 reaches 0x10010
  // and yields no chunks, while ending exactly at 0x10000 leaves a last index of 0xFFFF.
  if (offset < 0 || std::size_t(offset) + length > 0x10000u) return chunks;
  // The packet size is clamped from below to 8 and from above to kMaxControlData. If
  // kMaxControlData is at least 64, packet size 64 and length 150 give chunks of 64, 64 and 22 at
  // offset, offset+64 and offset+128.
  const std::size_t step =
      std::min(kMaxControlData, std::max(kMinControlPacket, std::size_t(std::max(maxPacketSize, 0))));
  for (std::size_t done = 0; done < length;) {
    const std::size_t n = std::min(step, length - done);
    chunks.push_back(FX3Chunk{std::uint16_t(std::size_t(offset) + done), done, n});
    done += n;
  }
  return chunks;
}

bool FX3Control::out(std::uint8_t request, std::uint16_t value, std::uint16_t index, const std::uint8_t* data,
                     std::size_t length) {
  // A negative error return never equals the length, so errors and short transfers both fail.
  return usb_.controlOut(request, value, index, data, length, kTimeoutMs) == int(length);
}

bool FX3Control::in(std::uint8_t request, std::uint16_t value, std::uint16_t index, std::uint8_t* data,
                    std::size_t length) {
  return usb_.controlIn(request, value, index, data, length, kTimeoutMs) == int(length);
}

bool FX3Control::writeRegister(std::uint32_t address, std::uint32_t value) {
  std::uint8_t data[8];
  storeLE32(data, address);
  storeLE32(data + 4, value);
  return out(kReqRegisterWrite, 0, 0, data, sizeof data);
}

bool FX3Control::readRegister(std::uint32_t address, std::uint32_t& value) {
  std::uint8_t data[4] = {};
  // The read is sent only if selecting the register succeeded; otherwise it would return whichever
  // register was selected before.
  if (!writeRegister(kRegReadSelect, address) || !in(kReqRegisterRead, 0, 0, data, sizeof data)) return false;
  value = std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 | std::uint32_t(data[2]) << 16 |
          std::uint32_t(data[3]) << 24;
  return true;
}

bool FX3Control::readEEProm(long offset, std::uint8_t* data, std::size_t length, std::size_t& received) {
  received = 0;
  const std::vector<FX3Chunk> chunks = fx3EEPromChunks(offset, length, controlPacketSize());
  // No chunks for a nonzero length means the range is outside the 16-bit index. A zero length
  // sends nothing and succeeds.
  if (chunks.empty() && length > 0) return false;
  for (const FX3Chunk& c : chunks) {
    // received grows only by whole chunks, so after a failure it counts the bytes of the chunks
    // that completed.
    if (!in(kReqEepromRead, 0, c.index, data + c.dataOffset, c.length)) return false;
    received += c.length;
  }
  return true;
}

bool FX3Control::writeEEProm(long offset, const std::uint8_t* data, std::size_t length) {
  const std::vector<FX3Chunk> chunks = fx3EEPromChunks(offset, length, controlPacketSize());
  if (chunks.empty() && length > 0) return false;
  for (const FX3Chunk& c : chunks)
    if (!out(kReqEepromWrite, 0, c.index, data + c.dataOffset, c.length)) return false;
  return true;
}

// Value 1 starts the erase; sectorEraseBusy polls the same request with value 0 as an IN.
bool FX3Control::startSectorErase(std::uint16_t sector) { return out(kReqFlashErase, 1, sector, nullptr, 0); }

bool FX3Control::sectorEraseBusy(std::uint16_t sector, bool& busy) {
  std::uint8_t status = 0;
  if (!in(kReqFlashErase, 0, sector, &status, 1)) return false;
  // Any nonzero status byte means the erase is still running.
  busy = status != 0;
  return true;
}

bool FX3Control::writeFlashPages(std::uint16_t pageIndex, const std::uint8_t* data, std::size_t length) {
  return out(kReqFlashWrite, 0, pageIndex, data, length);
}
