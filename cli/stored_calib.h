#pragma once
// The panorama calibration record as a camera keeps it, read straight from
// its EEPROM. Main thread only.

#include <string>

#include "core/camera/calib_record.h"

namespace DeviceInterfaces {
class EEPromImpl;
}

struct StoredCalib {
  PanoCalibRecord record;
  bool hasMagic = false;
  bool crcOk = false;  // the magic and a matching CRC
};

// Reads the record, ticking up to `timeoutMs`; false with `error` set when
// the camera did not answer or the read failed.
bool readStoredCalib(DeviceInterfaces::EEPromImpl& eeprom, StoredCalib& out, std::string& error,
                     int timeoutMs = 10000);
