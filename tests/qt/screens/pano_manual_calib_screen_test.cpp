// The manual calibration screen in the program's window, opened from the
// Camera menu, against simulated colour and monochrome cameras: the form,
// the no-camera state, edits that move a seam in the next frame, presets,
// saving to the camera's EEPROM (and saying whether it kept the record),
// automatic seam calibration, and edits refused while a take records.
#include <zlib.h>

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <map>
#include <string>
#include <vector>

#include "core/usb/camera_protocol.h"
#include "core/usb/sim/sim_backend.h"
#include "core/usb/sim/sim_camera.h"
#include "core/usb/usb_access.h"
#include "qt/bind/uibind_action.h"
#include "qt/record/record_control.h"
#include "qt/record/start_record_dialog.h"
#include "qt/screen/screen_container.h"
#include "qt/screens/pano_manual_calib_screen.h"
#include "qt/shell/run_application.h"
#include "tests/qt/screens/pano_screen_fixture.h"
#include "tests/support/qt_modal.h"
#include "tests/support/qt_pump.h"

namespace {

const std::string kColour = "vexa5u3mt9v022:SIM0001";
const std::string kMono = "vexa5u3mt9v022:SIM0002";
// Object names of the eight spin boxes in index order: overlap x then offset y for seams 0 to 3,
// the same order truth() and a record's presets use.
const char* const kBoxes[] = {"s0x", "s0y", "s1x", "s1y", "s2x", "s2y", "s3x", "s3y"};

// Reads a little-endian 32-bit word starting at byte `at`; the caller keeps at + 3 inside b.
// Example: bytes 02 00 00 00 at offset 4 give the active index 2.
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

// A whole record with a correct CRC: the active index and three presets.
std::vector<std::uint8_t> record(std::uint32_t active, const std::vector<std::vector<int>>& presets) {
  // Layout: a fixed constant in word 0, the active preset in word 1, three presets of eight words
  // from byte 8 (32 bytes each), and at 104 the CRC-32 of bytes 0 to 103. Preset p, value i sits
  // at 8 + 32p + 4i, so preset 2's first value is at 72.
  std::vector<std::uint8_t> b(108, 0);
  auto put = [&b](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
  };
  put(0, 0x429EF836);
  put(4, active);
  // Negative values go in as their two's-complement bits and read back through an int32_t cast, as
  // the Save test does for -20; a preset not given stays all zeros.
  for (std::size_t p = 0; p < presets.size(); ++p)
    for (std::size_t i = 0; i < 8; ++i) put(8 + 32 * p + 4 * i, std::uint32_t(presets[p][i]));
  // zlib's crc32, seeded with 0, over every byte before the CRC field itself.
  put(104, std::uint32_t(crc32(0L, b.data(), 104)));
  return b;
}

// True when the stored CRC matches one computed afresh over the first 104 bytes; r must hold at
// least 108 bytes.
bool crcValid(const std::vector<std::uint8_t>& r) { return u32(r, 104) == std::uint32_t(crc32(0L, r.data(), 104)); }

// The simulated camera's true seams as eight values in spin-box order, overlap then offset for
// each of the four seams, ready to write as a preset or compare with the form.
std::vector<int> truth(const SimGeometry& g) {
  std::vector<int> v;
  for (int s = 0; s < 4; ++s) v.insert(v.end(), {g.overlap[s], g.offset[s]});
  return v;
}

class ManualCalibTest : public PanoScreenTest {
 protected:
  // Starts the program and opens the screen from the Camera menu.
  void openScreen() {
    start();
    // The entry text must match exactly, ellipsis included; a missing entry ends the test before
    // trigger() is reached.
    QAction* entry = menuEntry("&Camera", "Manual Pano Calibration ...");
    ASSERT_TRUE(entry);
    entry->trigger();
    // dynamic_cast yields null unless the screen now shown is a PanoManualCalibScreen, which the
    // assertion turns into a failure.
    calib_ = dynamic_cast<PanoManualCalibScreen*>(shown());
    ASSERT_TRUE(calib_) << "the menu entry shows the calibration screen";
  }
  QDoubleSpinBox* box(int index) const { return child<QDoubleSpinBox>(kBoxes[index]); }
  // Read straight from the widgets, so the vector is the form at this moment, with no pumping.
  std::vector<double> shownValues() const {
    std::vector<double> v;
    for (int i = 0; i < 8; ++i) v.push_back(box(i)->value());
    return v;
  }
  // Waits for a displayed frame of `path` later than `afterIndex`.
  const ImageFrame* frameAfter(const std::string& path, int afterIndex) {
    // Held by reference, so each poll below sees the screen's newest frame rather than a copy.
    const Future_<ImageFrame>& frames = calib_->displayFrames();
    const bool ok = pumpUntil([&] {
      return frames.isReady() && frames.value().source == path && !frames.value().image.empty() &&
             frames.value().index > afterIndex;
    }, 20000);
    // Null after the 20000 timeout with no such frame; passing -1 accepts any non-empty frame of
    // path.
    return ok ? &frames.value() : nullptr;
  }
  // The operator types `text` into the spin box and leaves it.
  void type(QDoubleSpinBox* b, const QString& text) {
    b->setFocus();
    // Selecting all first makes the typed text replace the old value instead of joining it; Return
    // and losing focus both commit the edit.
    b->selectAll();
    QTest::keyClicks(b, text);
    QTest::keyClick(b, Qt::Key_Return);
    b->clearFocus();
  }
  // Types `text` into `b`; the width of the stitched frame of `path` ten
  // frames on (frames stitched before the edit may still be on their way),
  // or -1 when none came.
  // The stitched width once it is `expected` (the edit reached the
  // stitcher; a loaded machine takes more frames for that), or the last
  // width seen when it never becomes that.
  int widthSettling(int expected) {
    int width = -1;
    // pumpUntil's result is dropped: callers compare the returned width with expected themselves,
    // which puts the width actually seen into the failure message.
    pumpUntil([&] {
      const Future_<ImageFrame>& f = calib_->displayFrames();
      if (f.isReady() && !f.value().image.empty()) width = f.value().image.width();
      // width stays -1 while no non-empty frame is ready, so a returned -1 means no frame arrived
      // at all.
      return width == expected;
    });
    return width;
  }
  int widthAfterTyping(QDoubleSpinBox* b, const QString& text, int expected) {
    type(b, text);
    return widthSettling(expected);
  }

  PanoManualCalibScreen* calib_ = nullptr;
};

TEST_F(ManualCalibTest, TheCameraMenuOpensTheScreenWithItsForm) {
  openScreen();
  // Orders 100 and 110. (Only the first window of a process installs its
  // entries by order; later ones install them as their initialisers run.)
  ASSERT_TRUE(menu("&Camera"));
  std::map<std::string, int> orders;
  // Collects the binding order of each action that sits in the Camera menu, keyed by its text;
  // bindings elsewhere in the window are skipped.
  for (UIBindAction* binding : window_->findChildren<UIBindAction*>())
    if (binding->action() && menu("&Camera")->actions().contains(binding->action()))
      orders[binding->action()->text().toStdString()] = binding->order();
  EXPECT_EQ(orders, (std::map<std::string, int>{{"Manual Pano Calibration ...", 100}, {"&Firmware Upgrade ...", 110}}));

  EXPECT_EQ(calib_->title(), "Manual Pano Calibration");
  EXPECT_EQ(window_->windowTitle(), "Ardix Lumaro - Manual Pano Calibration");
  // The form widget's own title, separate from the main window's title checked above.
  EXPECT_EQ(calib_->windowTitle(), "Form");
  auto* presets = child<QComboBox>("preset_combobox");
  ASSERT_EQ(presets->count(), 3);
  EXPECT_EQ(presets->itemText(0), "Preset 1");
  EXPECT_EQ(presets->itemText(2), "Preset 3");
  const char* labels[][2] = {{"label_3", "Preset:"}, {"label", "S1 - S2:"}, {"label_2", "S2 - S3:"},
                             {"label_4", "S3 - S4:"}, {"label_5", "S4 - S5:"}};
  for (auto& l : labels) EXPECT_EQ(child<QLabel>(l[0])->text(), l[1]);
  EXPECT_EQ(child<QLabel>("x_heading")->text(), "Overlap x\n(pixels)");
  EXPECT_EQ(child<QLabel>("y_heading")->text(), "Offset y\n(pixels)");
  EXPECT_FALSE(child<QLabel>("lock_label")->isVisible()) << "nothing is recording";
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(box(i)->decimals(), 1) << kBoxes[i];
    EXPECT_DOUBLE_EQ(box(i)->singleStep(), 0.1);
    EXPECT_DOUBLE_EQ(box(i)->minimum(), -300);
    EXPECT_DOUBLE_EQ(box(i)->maximum(), 300);
  }
  EXPECT_EQ(child<QPushButton>("save_button")->text(), "Save");
  EXPECT_EQ(child<QPushButton>("auto_button")->text(), "Auto");
  EXPECT_LE(child<QWidget>("widget_2")->maximumWidth(), 200);

  child<QPushButton>("back_button")->click();
  // Back pops the calibration screen, leaving only the panorama display on the stack.
  EXPECT_EQ(window_->screenContainer()->stackNames(), std::vector<std::string>{"panodisplay"});
}

TEST_F(ManualCalibTest, WithoutACameraNothingCanBeEditedOrSaved) {
  openScreen();
  auto* list = child<QComboBox>("device_list");
  ASSERT_TRUE(pumpUntil([&] { return list->count() == 1 && list->itemText(0) == "No Devices Found"; }));
  auto* label = child<QLabel>("no_camera_label");
  EXPECT_TRUE(label->isVisible());
  EXPECT_EQ(label->text(), "No camera is connected.");
  for (const char* name : {"controls_button", "save_button", "auto_button"})
    EXPECT_FALSE(child<QPushButton>(name)->isEnabled()) << name;
  EXPECT_FALSE(child<QComboBox>("preset_combobox")->isEnabled());
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(box(i)->isEnabled()) << kBoxes[i];

  // A camera that goes away takes the controls with it; its EEPROM stays.
  auto camera = plug("SIM0002");
  ASSERT_TRUE(choose(kMono));
  ASSERT_TRUE(frameAfter(kMono, -1));
  EXPECT_TRUE(child<QPushButton>("save_button")->isEnabled());
  // The calibration record, 108 bytes at EEPROM offset 16, kept to show the disabled Save changes
  // nothing.
  const std::vector<std::uint8_t> before = camera->eeprom(16, 108);
  camera->unplug();
  ASSERT_TRUE(pumpUntil([&] { return label->isVisible(); }));
  EXPECT_FALSE(child<QPushButton>("save_button")->isEnabled());
  // A disabled button ignores the click; the pause gives any write that did start time to reach
  // the EEPROM.
  child<QPushButton>("save_button")->click();
  pumpFor(200);
  EXPECT_EQ(camera->eeprom(16, 108), before);
}

TEST_F(ManualCalibTest, AnOverlapEditMovesItsSeamInTheNextFrame) {
  auto camera = plug("SIM0001");
  openScreen();
  ASSERT_TRUE(choose(kColour));
  const ImageFrame* first = frameAfter(kColour, -1);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->image.format(), GRAY8) << "the mosaic, without colour processing";
  EXPECT_DOUBLE_EQ(box(2)->value(), 112.0) << "s1x shows the camera's overlap in pixels";
  // The reference width while s1x is 112; each case's expected width is measured from it.
  const int width = first->image.width();

  struct Case {
    QString typed;
    int stored;     // whole pixels
    int effective;  // what a colour camera stitches with
  };
  // Typed text is stored rounded to a whole pixel, and a colour camera then stitches with the
  // effective column: 61 as 60, -300 as 0. One pixel less overlap widens the frame by one, so
  // typing 60 expects width + 52.
  for (const Case& c : {Case{"60", 60, 60}, Case{"61", 61, 60}, Case{"70.4", 70, 70}, Case{"-300", -300, 0}}) {
    SCOPED_TRACE(c.typed.toStdString());
    EXPECT_EQ(widthAfterTyping(box(2), c.typed, width + 112 - c.effective), width + 112 - c.effective);
    EXPECT_DOUBLE_EQ(box(2)->value(), c.stored) << "shown as the pixel it was rounded to";
  }
}

TEST_F(ManualCalibTest, ACameraThatRestartsIsEditedAgain) {
  // As after a firmware upgrade: the camera leaves and comes back as a new
  // device; the screen follows it and edits reach it.
  auto camera = plug("SIM0002");
  openScreen();
  ASSERT_TRUE(choose(kMono));
  const ImageFrame* first = frameAfter(kMono, -1);
  ASSERT_TRUE(first);
  const UID stream = first->stream_uid;
  camera->unplug();
  ASSERT_TRUE(pumpUntil([&] { return child<QLabel>("no_camera_label")->isVisible(); }));
  camera->plug();
  ASSERT_TRUE(pumpUntil([&] {
    const Future_<ImageFrame>& f = calib_->displayFrames();
    return f.isReady() && f.value().stream_uid != stream && !f.value().image.empty();
  }, 20000));
  // Five sensor widths less the four overlaps with s2x now 50: 3760 - 362 = 3398.
  const int expected = 5 * 752 - (96 + 112 + 50 + 104);  // s2x
  EXPECT_EQ(widthAfterTyping(box(4), "50", expected), expected);
}

TEST_F(ManualCalibTest, ThePresetBoxSwitchesAllEightValuesAtOnce) {
  auto camera = plug("SIM0002");
  // Preset 1 holds the camera's true seams, so the stitch starts from the real geometry.
  const std::vector<int> p0 = truth(camera->geometry());
  const std::vector<int> p1 = {100, 4, 110, -6, 90, 10, 102, -2};
  const std::vector<int> p2 = {80, 0, 80, 0, 80, 0, 80, 0};
  // Written before the program starts, so the screen reads these three presets with preset 1
  // active.
  camera->setEeprom(16, record(0, {p0, p1, p2}));
  openScreen();
  ASSERT_TRUE(choose(kMono));
  // Compared as doubles: the presets hold whole pixels, which the spin boxes show exactly.
  ASSERT_TRUE(pumpUntil([&] { return shownValues() == std::vector<double>(p0.begin(), p0.end()); }));

  auto* presets = child<QComboBox>("preset_combobox");
  presets->setCurrentIndex(1);
  EXPECT_EQ(shownValues(), std::vector<double>(p1.begin(), p1.end())) << "in the same step";
  // 3760 less preset 2's four overlaps, which sum to 402: 3358.
  const int expected = 5 * 752 - (100 + 110 + 90 + 102);
  EXPECT_EQ(widthSettling(expected), expected) << "the stitch follows";
  presets->setCurrentIndex(2);
  EXPECT_EQ(shownValues(), std::vector<double>(p2.begin(), p2.end()));
}

TEST_F(ManualCalibTest, SaveKeepsTheEditsOnTheCameraAcrossARestart) {
  auto camera = plug("SIM0002");
  openScreen();
  ASSERT_TRUE(choose(kMono));
  ASSERT_TRUE(frameAfter(kMono, -1));
  // Edits preset 1 while it is active, then switches to preset 3 and edits that; Save has to keep
  // both edits.
  type(box(5), "-20");  // s2y
  child<QComboBox>("preset_combobox")->setCurrentIndex(2);
  type(box(0), "90");  // s0x of preset 3
  child<QPushButton>("save_button")->click();
  std::vector<std::uint8_t> saved;
  ASSERT_TRUE(pumpUntil([&] {
    // Polled until word 1, the active index, reads 2, taken as the sign that the save reached the
    // EEPROM.
    saved = camera->eeprom(16, 108);
    return u32(saved, 4) == 2;
  }));
  EXPECT_TRUE(crcValid(saved));
  EXPECT_TRUE(pumpUntil([&] { return child<QLabel>("auto_label")->text() == "Saved to the camera."; }))
      << child<QLabel>("auto_label")->text().toStdString();
  // Byte 8 + 4 * 5 is value 5 of preset 1 (s2y); 8 + 64 is value 0 of preset 3 (s0x).
  EXPECT_EQ(std::int32_t(u32(saved, 8 + 4 * 5)), -20) << "preset 1 keeps its edit";
  EXPECT_EQ(std::int32_t(u32(saved, 8 + 64)), 90);

  // The program and the camera start again; the camera reads its EEPROM file.
  finishMainWindow(std::move(window_));
  // A fresh simulated SIM0002, so the values shown after the restart can only come from the record
  // Save wrote.
  UsbAccess::instance().simulated().remove("SIM0002");
  plug("SIM0002");
  start(false);
  calib_ = dynamic_cast<PanoManualCalibScreen*>(shown());
  ASSERT_TRUE(calib_) << "the saved screen stack comes back";
  ASSERT_TRUE(choose(kMono));
  // Preset 3 comes back active: s0x is the typed 90 and s2y still the camera's own offset,
  // untouched in that preset.
  ASSERT_TRUE(pumpUntil([&] { return box(0)->value() == 90 && box(5)->value() == camera->geometry().offset[2]; }));
  EXPECT_EQ(child<QComboBox>("preset_combobox")->currentIndex(), 2);
  child<QComboBox>("preset_combobox")->setCurrentIndex(0);
  // Preset 1 kept its -20 edit across the restart.
  EXPECT_DOUBLE_EQ(box(5)->value(), -20);
}

TEST_F(ManualCalibTest, AutoFindsTheSeamsOfAWrongCalibration) {
  auto camera = plug("SIM0001");
  const std::vector<int> right = truth(camera->geometry());
  std::vector<int> wrong = right;
  // One error per value in spin-box order, added to the true seams; Auto has to undo all eight.
  const int errors[] = {36, -10, -40, 12, 22, 8, -28, -12};
  for (int i = 0; i < 8; ++i) wrong[i] += errors[i];
  camera->setEeprom(16, record(0, {wrong, wrong, wrong}));
  openScreen();
  ASSERT_TRUE(choose(kColour));
  ASSERT_TRUE(frameAfter(kColour, -1));
  ASSERT_EQ(shownValues(), std::vector<double>(wrong.begin(), wrong.end()));

  auto* button = child<QPushButton>("auto_button");
  ASSERT_TRUE(button->isEnabled());
  button->click();
  // Disabled in the click's own handling, before any pumping.
  EXPECT_FALSE(button->isEnabled()) << "one run at a time";
  // autoRunning turns false when the run ends; the long timeout allows for a slow search.
  ASSERT_TRUE(pumpUntil([&] { return !calib_->autoRunning().value(); }, 30000));
  EXPECT_TRUE(button->isEnabled());
  EXPECT_TRUE(child<QLabel>("auto_label")->text().startsWith("Auto found 4 of 4 seams."))
      << child<QLabel>("auto_label")->text().toStdString();
  EXPECT_EQ(shownValues(), std::vector<double>(right.begin(), right.end()));

  child<QPushButton>("save_button")->click();
  // Save writes Auto's result into preset 1 only: active stays 0 and presets 2 and 3 keep the
  // wrong values.
  ASSERT_TRUE(pumpUntil([&] { return camera->eeprom(16, 108) == record(0, {right, wrong, wrong}); }));
  EXPECT_TRUE(pumpUntil([&] { return child<QLabel>("auto_label")->text() == "Saved to the camera."; }))
      << "the Save hint gives way to the outcome: " << child<QLabel>("auto_label")->text().toStdString();
}

TEST_F(ManualCalibTest, SaveSaysWhenTheCameraDidNotKeepTheRecord) {
  auto camera = plug("SIM0002");
  openScreen();
  ASSERT_TRUE(choose(kMono));
  ASSERT_TRUE(frameAfter(kMono, -1));
  const std::vector<std::uint8_t> before = camera->eeprom(16, 108);
  type(box(1), "7");
  // From here every EEPROM write request the camera gets fails, with a count far beyond any number
  // of attempts Save could make.
  camera->faults().failControlRequest = camproto::kReqEepromWrite;
  camera->faults().failControlTransfers = 1000000;
  child<QPushButton>("save_button")->click();
  auto* label = child<QLabel>("auto_label");
  EXPECT_TRUE(pumpUntil([&] { return label->text().startsWith("Save failed: "); })) << label->text().toStdString();
  EXPECT_EQ(label->text(), "Save failed: the camera did not keep the calibration.");
  EXPECT_EQ(camera->eeprom(16, 108), before);
  // Clears the injected failure again.
  camera->faults().failControlTransfers = 0;
}

// A take's picture must not change shape part-way: while a take records the
// camera on display, the seams, presets and Auto are refused and the screen
// says why; the camera chooser is locked; watching and Save stay.
TEST_F(ManualCalibTest, EditsAreRefusedWhileATakeRecordsThisCamera) {
  plug("SIM0002");
  start();
  ASSERT_TRUE(choose(kMono));
  // A take can start only once the camera is ready; the start dialog is then answered with Return
  // as soon as it opens.
  ASSERT_TRUE(pumpUntil([&] { return RecordControl::instance().canStart().value(); }));
  auto answered = onNext<StartRecordDialog>([](StartRecordDialog* d) { QTest::keyClick(d, Qt::Key_Return); });
  RecordControl::instance().start(window_.get());
  ASSERT_TRUE(*answered && RecordControl::instance().recording().value());

  menuEntry("&Camera", "Manual Pano Calibration ...")->trigger();
  calib_ = dynamic_cast<PanoManualCalibScreen*>(shown());
  ASSERT_TRUE(calib_);
  // choose() may fail here because the chooser is locked during the take; it is enough that the
  // locked list already shows kMono.
  ASSERT_TRUE(choose(kMono) || child<QComboBox>("device_list")->currentText() == QString::fromStdString(kMono));
  ASSERT_TRUE(frameAfter(kMono, -1)) << "watching stays allowed";
  auto* lock = child<QLabel>("lock_label");
  EXPECT_TRUE(calib_->editsLocked().value());
  EXPECT_TRUE(lock->isVisible());
  EXPECT_EQ(lock->text(), "A take is recording this camera: its seams and presets cannot change until the take stops.");
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(box(i)->isEnabled()) << kBoxes[i];
  EXPECT_FALSE(child<QComboBox>("preset_combobox")->isEnabled());
  EXPECT_FALSE(child<QPushButton>("auto_button")->isEnabled());
  EXPECT_TRUE(child<QPushButton>("save_button")->isEnabled());
  auto* list = child<QComboBox>("device_list");
  EXPECT_FALSE(list->isEnabled());
  EXPECT_EQ(list->toolTip(), "Stop the take to change cameras");

  // Checked without pumping: stopping the take unlocks the form in the same step.
  RecordControl::instance().stop();
  EXPECT_FALSE(lock->isVisible());
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(box(i)->isEnabled()) << kBoxes[i];
  EXPECT_TRUE(child<QPushButton>("auto_button")->isEnabled());
  EXPECT_TRUE(list->isEnabled());
}

}  // namespace
