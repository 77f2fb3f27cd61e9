#include "core/camera/pano_calib_vexa5u3mt9v022.h"

#include "core/async/function_future.h"
#include "core/async/milestones.h"
#include "core/async/timers.h"
#include "core/camera/camera_log.h"
#include "core/device/device.h"

PanoCalib_vexa5u3mt9v022::PanoCalib_vexa5u3mt9v022(DeviceImpl* device)
    : eeprom_(getInterface<DeviceInterfaces::EEPromImpl>(device)),
      active_(makeValueFuture<int>(0)),
      presetCount_(makeValueFuture<int>(PanoCalibRecord::kPresets)) {
  for (auto& v : values_) v = makeValueFuture<int>(0);
  if (!eeprom_) {
    // Nothing to read: the device works with the zero calibration.
    readState_ = -1;
    ready_ = true;
    return;
  }
  timer_ = makeTimerFuture(kCheckPeriodMicros);
  timerWatch_ = functionFuture({Future_<std::uint64_t>::cast(timer_)}, [this]() { check(); }, false);
  // The first read goes out at once: frames wait for the calibration, and
  // only the retries need to keep their distance.
  check();
}

PanoCalib_vexa5u3mt9v022::~PanoCalib_vexa5u3mt9v022() {
  // The watchers call into this object.
  readWatch_.clear();
  timerWatch_.clear();
}

void PanoCalib_vexa5u3mt9v022::check() {
  if (readState_ < 0) return;
  const int next = readState_ + 1;
  const int attempt = next >= kMaxReads ? -1 : next;
  readState_ = -1;
  pendingRead_ = eeprom_->read(PanoCalibRecord::kOffset, PanoCalibRecord::kSize);
  FutureImpl* read = pendingRead_.get();
  // The previous watcher is done: its read completed before this one began.
  readWatch_ = functionFuture({pendingRead_}, [this, read, attempt]() {
    if (read->isReady()) readDone(attempt, *static_cast<std::vector<std::uint8_t>*>(read->value()));
  }, false);
  // A device that answers at once (or knows it cannot) gives a ready future.
  if (read->isReady()) activateNow(readWatch_.get());
}

void PanoCalib_vexa5u3mt9v022::readDone(int attempt, const std::vector<std::uint8_t>& bytes) {
  readState_ = attempt;
  if (attempt < 0) ready_ = true;
  if (PanoCalibRecord::hasRecordShape(bytes)) {
    PanoCalibRecord read;
    read.assign(bytes);
    if (read.crcValid()) {
      readState_ = -1;
      ready_ = true;
      record_ = read;
      publish();
    } else {
      LUMARO_WARNING(lcCamera) << "pano calib read: crc mismatch";
    }
  }
  if (readState_ < 0) {
    markMilestone("calibration read");
    stopLoading();
  }
}

void PanoCalib_vexa5u3mt9v022::stopLoading() {
  // Called from the read watcher's own notification: hand the handles to the
  // device service to drop.
  deferRelease(std::move(readWatch_));
  deferRelease(std::move(pendingRead_));
  deferRelease(std::move(timerWatch_));
  deferRelease(std::move(timer_));
}

void PanoCalib_vexa5u3mt9v022::publish() {
  if (record_.storedActive() >= std::uint32_t(PanoCalibRecord::kPresets)) record_.setActive(0);
  const int preset = record_.active();
  active_.post(preset);
  for (int i = 0; i < PanoCalibRecord::kValuesPerPreset; ++i) values_[i].post(record_.value(preset, i));
}

Future_<int> PanoCalib_vexa5u3mt9v022::value(int seam, int component) {
  if (seam < 0 || seam >= PanoCalibRecord::kSeams || component < 0 || component > 1) return Future_<int>();
  return values_[2 * seam + component];
}

void PanoCalib_vexa5u3mt9v022::setValue(int seam, int component, int value) {
  if (seam < 0 || seam >= PanoCalibRecord::kSeams || component < 0 || component > 1) return;
  const int index = 2 * seam + component;
  values_[index].post(value);
  record_.setValue(record_.active(), index, value);
}

Future_<int> PanoCalib_vexa5u3mt9v022::presetCount() { return presetCount_; }

Future_<int> PanoCalib_vexa5u3mt9v022::activePreset() { return active_; }

void PanoCalib_vexa5u3mt9v022::selectPreset(int index) {
  active_.post(index);
  record_.setActive(std::uint32_t(index));
  publish();
}

void PanoCalib_vexa5u3mt9v022::save() {
  if (!eeprom_) return;
  record_.updateCrc();
  eeprom_->write(PanoCalibRecord::kOffset, record_.data(), PanoCalibRecord::kSize);
}
