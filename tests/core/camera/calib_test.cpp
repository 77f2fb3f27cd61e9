// The panorama calibration record against the simulated camera's EEPROM.
#include <zlib.h>

#include <algorithm>

#include "core/device/device_init.h"
#include "core/device/image_events.h"
#include "core/device/pano_calib.h"
#include "tests/core/camera/camera_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/pump.h"

using DeviceInterfaces::PanoCalibImpl;

namespace {

// Three presets of eight values each, laid out x,y per seam for four seams.
const std::vector<std::int32_t> kPresets = {
    96, 6, 112, -8, 88, 12, 104, -4,  // preset 0
    10, 1, 20,  2,  30, 3,  40,  4,   // preset 1
    -5, -1, 0,  0,  7,  -7, 300, 9,   // preset 2
};

std::vector<std::int32_t> preset(int p) {
  // Example: preset(1) is entries 8..15, {10,1,20,2,30,3,40,4}.
  return std::vector<std::int32_t>(kPresets.begin() + 8 * p, kPresets.begin() + 8 * p + 8);
}

// Reads the active preset's eight values in seam order, x then y. A value not yet ready shows as
// -9999, so a comparison fails on it.
std::vector<std::int32_t> shown(PanoCalibImpl& c) {
  std::vector<std::int32_t> v;
  for (int s = 0; s < 4; ++s)
    for (int k = 0; k < 2; ++k) {
      Future_<int> f = c.value(s, k);
      v.push_back(f.isReady() ? f.value() : -9999);
    }
  return v;
}

// Searches again one past each hit, so overlapping matches count too.
int countLines(const std::string& text, const std::string& line) {
  int n = 0;
  for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

// The 108-byte calibration record kept at EEPROM address 16.
std::vector<std::uint8_t> eepromRecord(SimCamera& camera) { return camera.eeprom(16, 108); }

bool crcValid(const std::vector<std::uint8_t>& record) {
  // The last four bytes must hold the little-endian CRC-32 of the first 104, as recordBytes writes
  // it.
  return std::uint32_t(readI32(record, 104)) == std::uint32_t(crc32(0L, record.data(), 104));
}

// Notes whether the camera was ready at every frame it delivered.
class ReadinessProbe : public ImageEvents {
 public:
  explicit ReadinessProbe(DeviceInterfaces::DeviceInitImpl& init) : init_(init) {}
  // Counts every frame and, separately, the frames delivered while the device init interface was
  // not yet ready; the giving-up test expects none of the latter.
  void onImage(const ImageFrame&) override {
    ++frames;
    if (!init_.ready()) ++framesBeforeReady;
  }
  int frames = 0;
  int framesBeforeReady = 0;

 private:
  DeviceInterfaces::DeviceInitImpl& init_;
};

class CalibTest : public CameraTest {};

TEST_F(CalibTest, FactoryRecordPublishesTheTrueGeometry) {
  ASSERT_TRUE(openReadyCamera());
  auto calib = iface<PanoCalibImpl>();
  const SimGeometry& g = camera_->geometry();
  std::vector<std::int32_t> truth;
  for (int s = 0; s < 4; ++s) {
    truth.push_back(g.overlap[s]);
    truth.push_back(g.offset[s]);
  }
  EXPECT_EQ(shown(*calib), truth);
  EXPECT_EQ(calib->activePreset().value(), 0);
  EXPECT_EQ(calib->presetCount().value(), 3);
  // Seam 4 and component 2 are out of range, so value gives an empty result.
  EXPECT_FALSE(calib->value(4, 0));
  EXPECT_FALSE(calib->value(0, 2));
}

TEST_F(CalibTest, ActiveIndexSevenLoadsAsPresetZeroAndSavesZero) {
  // Active index 7 names none of the three presets.
  plugCamera()->setEeprom(16, recordBytes(7, kPresets));
  ASSERT_TRUE(openCamera());
  ASSERT_TRUE(waitReady());
  auto calib = iface<PanoCalibImpl>();
  EXPECT_EQ(calib->activePreset().value(), 0);
  EXPECT_EQ(shown(*calib), preset(0));

  calib->save();
  // Saving rewrites the active index as 0; the loop waits until the word at offset 4 reads 0.
  ASSERT_TRUE(tickUntil([&] { return readI32(eepromRecord(*camera_), 4) == 0; }));
  const auto saved = eepromRecord(*camera_);
  EXPECT_TRUE(crcValid(saved));
  EXPECT_EQ(saved, recordBytes(0, kPresets));
}

TEST_F(CalibTest, SetValueOutsideTheSeamsChangesNothing) {
  plugCamera()->setEeprom(16, recordBytes(0, kPresets));
  ASSERT_TRUE(openCamera());
  ASSERT_TRUE(waitReady());
  auto calib = iface<PanoCalibImpl>();
  // Seams and components out of range, negatives included, are ignored.
  for (auto sc : {std::pair<int, int>{4, 0}, {0, 2}, {-1, 0}, {0, -1}}) calib->setValue(sc.first, sc.second, 10);
  EXPECT_EQ(shown(*calib), preset(0));
  // Saving writes the record as it was read.
  camera_->setEeprom(16, std::vector<std::uint8_t>(108, 0));
  calib->save();
  // The EEPROM was zeroed first, so a nonzero first word shows the save has landed; it must equal
  // the record as it was loaded.
  ASSERT_TRUE(tickUntil([&] { return readI32(eepromRecord(*camera_), 0) != 0; }));
  EXPECT_EQ(eepromRecord(*camera_), recordBytes(0, kPresets));
}

TEST_F(CalibTest, SelectPresetShowsItAndSetValueEditsIt) {
  plugCamera()->setEeprom(16, recordBytes(0, kPresets));
  ASSERT_TRUE(openCamera());
  ASSERT_TRUE(waitReady());
  auto calib = iface<PanoCalibImpl>();

  calib->selectPreset(1);
  EXPECT_EQ(calib->activePreset().value(), 1);
  EXPECT_EQ(shown(*calib), preset(1));
  calib->setValue(2, 1, 77);
  std::vector<std::int32_t> edited = preset(1);
  // Entry 5 is seam 2's y (2*2+1).
  edited[5] = 77;
  EXPECT_EQ(shown(*calib), edited);
  // Memory only, until saved.
  tickFor(200);
  // Still the record with active preset 0 and no edit.
  EXPECT_EQ(eepromRecord(*camera_), recordBytes(0, kPresets));

  calib->save();
  std::vector<std::int32_t> expected = kPresets;
  // In the whole table, preset 1's entry 5 is entry 13; the saved record also names preset 1 as
  // active.
  expected[8 + 5] = 77;
  ASSERT_TRUE(tickUntil([&] { return eepromRecord(*camera_) == recordBytes(1, expected); }));

  calib->selectPreset(2);
  EXPECT_EQ(shown(*calib), preset(2));
}

TEST_F(CalibTest, CrcMismatchIsRetriedUntilAValidRecordComes) {
  LogCapture log;
  // The record starts with a bad CRC, so the loader logs a mismatch and reads again.
  plugCamera()->setEeprom(16, recordBytes(1, kPresets, false));
  ASSERT_TRUE(openCamera());
  auto calib = iface<PanoCalibImpl>();
  ASSERT_TRUE(tickUntil([&] { return countLines(log.text(), "pano calib read: crc mismatch\n") >= 1; }));
  // Once a valid record is in place, a retry loads it.
  camera_->setEeprom(16, recordBytes(1, kPresets));
  ASSERT_TRUE(waitReady());
  EXPECT_EQ(calib->activePreset().value(), 1);
  EXPECT_EQ(shown(*calib), preset(1));
  // Fewer than six mismatch messages: reading stopped once the good record came.
  EXPECT_LT(countLines(log.text(), "pano calib read: crc mismatch\n"), 6);
}

class GivingUpTest : public CalibTest {
 protected:
  // Plugs the camera with a bad record. After the loader gives up, the device must be ready with
  // all values zero and preset 0 active. No frame may come before ready, and no further read may
  // happen. Saving must then write a zero record with a valid CRC.
  void checkGivingUp(const std::vector<std::uint8_t>& record, int messages) {
    LogCapture log;
    plugCamera()->setEeprom(16, record);
    ASSERT_TRUE(openCamera());
    auto init = iface<DeviceInterfaces::DeviceInitImpl>();
    ReadinessProbe probe(*init);
    device()->addImageListener(&probe);
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(countLines(log.text(), "pano calib read: crc mismatch\n"), messages);
    auto calib = iface<PanoCalibImpl>();
    EXPECT_EQ(shown(*calib), std::vector<std::int32_t>(8, 0));
    EXPECT_EQ(calib->activePreset().value(), 0);
    EXPECT_TRUE(tickUntil([&] { return probe.frames >= 3; }));
    EXPECT_EQ(probe.framesBeforeReady, 0);
    device()->removeImageListener(&probe);
    tickFor(300);  // no seventh read
    EXPECT_EQ(countLines(log.text(), "pano calib read: crc mismatch\n"), messages);

    // A record that never loaded saves as the zero calibration with a valid CRC.
    calib->save();
    // recordBytes(0, {}) is the record with active preset 0, every preset value 0 and a valid CRC.
    EXPECT_TRUE(tickUntil([&] { return eepromRecord(*camera_) == recordBytes(0, {}); }));
  }
};

TEST_F(GivingUpTest, AfterSixReadsAndFramesAreHeldBackUntilThen) {
  std::vector<std::uint8_t> badMagic = recordBytes(0, kPresets);
  // Flipping byte 0 spoils the magic word; this record is expected to give no CRC-mismatch
  // message, while the bad-CRC record gives six.
  badMagic[0] ^= 0xFF;
  struct BadRecord {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int messages;
  };
  for (const BadRecord& bad : {BadRecord{"crc", recordBytes(0, kPresets, false), 6}, BadRecord{"magic", badMagic, 0}}) {
    SCOPED_TRACE(bad.name);
    checkGivingUp(bad.bytes, bad.messages);
    // Unplugs between cases so each one plugs its own camera.
    TearDown();
  }
}

}  // namespace
