#pragma once
// The camera's panorama calibration record: read from the EEPROM when the
// device opens (a read every 100 ms until a record with a valid CRC comes,
// six reads at most), published as the active preset's eight value futures,
// edited in memory and written back on save. Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/async/value_future.h"
#include "core/camera/calib_record.h"
#include "core/device/eeprom.h"
#include "core/device/pano_calib.h"

class DeviceImpl;

class PanoCalib_vexa5u3mt9v022 : public DeviceInterfaces::PanoCalibImpl {
 public:
  static constexpr int kMaxReads = 6;
  static constexpr int kCheckPeriodMicros = 100000;

  // The device owns this object (its interface cache); it is not counted.
  explicit PanoCalib_vexa5u3mt9v022(DeviceImpl* device);
  ~PanoCalib_vexa5u3mt9v022() override;

  Future_<int> value(int seam, int component) override;
  void setValue(int seam, int component, int value) override;
  Future_<int> presetCount() override;
  Future_<int> activePreset() override;
  void selectPreset(int index) override;
  void save() override;
  bool ready() override { return ready_; }

  // The record as edited so far.
  const PanoCalibRecord& record() const { return record_; }

 private:
  void check();
  void readDone(int attempt, const std::vector<std::uint8_t>& bytes);
  void publish();
  void stopLoading();

  std::shared_ptr<DeviceInterfaces::EEPromImpl> eeprom_;
  ValueFuture_<int> active_;
  std::array<ValueFuture_<int>, PanoCalibRecord::kValuesPerPreset> values_;
  Future_<int> presetCount_;
  // Reads done while another is due; -1 when none is due.
  int readState_ = 0;
  bool ready_ = false;
  PanoCalibRecord record_;
  FutureHandle timer_;
  FutureHandle timerWatch_;
  Future_<std::vector<std::uint8_t>> pendingRead_;
  FutureHandle readWatch_;
};
