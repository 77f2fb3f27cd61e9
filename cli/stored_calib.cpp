/*
 * Reads the calibration record's byte range from the EEPROM by ticking until the read is ready,
 * then fills StoredCalib with the record and two checks on it.
 */
#include "cli/stored_calib.h"

#include <cstdint>
#include <vector>

#include "core/async/tick_loop.h"
#include "core/device/eeprom.h"

bool readStoredCalib(DeviceInterfaces::EEPromImpl& eeprom, StoredCalib& out, std::string& error, int timeoutMs) {
  Future_<std::vector<std::uint8_t>> bytes = eeprom.read(PanoCalibRecord::kOffset, PanoCalibRecord::kSize);
  if (!runTicksUntil([&] { return bytes.isReady(); }, timeoutMs)) {
    error = "the camera did not answer";
    return false;
  }
  // A read of any other length counts as failed.
  if (bytes.value().size() != std::size_t(PanoCalibRecord::kSize)) {
    error = "reading the EEPROM failed";
    return false;
  }
  out.record.assign(bytes.value());
  out.hasMagic = PanoCalibRecord::hasRecordShape(bytes.value());
  // The CRC is checked only when the shape matches, so crcOk implies hasMagic.
  out.crcOk = out.hasMagic && out.record.crcValid();
  return true;
}
