// The firmware upgrade dialogs against simulated cameras: the device
// chooser, the version shown, the stored file and the Upgrade button; the
// menu entry's whole run through both dialogs to the restarted camera;
// programming faults; and the ways out of the progress dialog when the
// camera goes away or stops answering.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

#include "core/device/device.h"
#include "core/usb/sim/sim_backend.h"
#include "core/usb/sim/sim_camera.h"
#include "core/usb/sim/sim_memories.h"
#include "core/usb/usb_access.h"
#include "qt/firmware/firmware_upgrade_dialog.h"
#include "qt/firmware/firmware_upgrade_progress_dialog.h"
#include "qt/shell/main_window.h"
#include "qt/shell/run_application.h"
#include "tests/support/qt_pump.h"
#include "tests/support/temp_home.h"

namespace {

const std::string kMono = "vexa5u3mt9v022:SIM0002";

// Scans the top-level widgets and returns the first visible one of type T, or null when there is
// none. A dialog opened modally is top-level, so the step functions below find it this way.
template <class T>
T* visible() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
  return nullptr;
}

// Looks up a child by its object name. A missing child is reported as a non-fatal failure that
// carries the name, and null is returned.
template <class W>
W* child(QWidget* parent, const char* name) {
  W* w = parent->findChild<W*>(name);
  EXPECT_TRUE(w) << name;
  return w;
}

// Runs `open` (which shows modal dialogs and returns when they are closed)
// while `step` is called every 20 ms until it returns true. After a minute
// every modal dialog is closed, so a broken script fails instead of hanging.
bool runModal(const std::function<void()>& open, const std::function<bool()>& step) {
  // Latches the first true from `step`. Later timer ticks then leave the dialogs alone, while the
  // watchdog below still runs.
  bool done = false;
  QElapsedTimer clock;
  clock.start();
  QTimer timer;
  // `open` runs a nested modal event loop, and this timer still fires inside it. That is how
  // `step` gets to drive dialogs that block the caller.
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (!done) done = step();
    // Loops because closing one modal dialog can leave the dialog beneath it as the active modal
    // widget. Each dialog is closed with Rejected until none is left.
    if (clock.elapsed() > 60000)
      while (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) modal->done(QDialog::Rejected);
  });
  // Started before `open` because `open` does not return until its dialogs are closed.
  timer.start(20);
  open();
  // False means `step` never succeeded before the dialogs closed, whether the code closed them or
  // the watchdog did.
  return done;
}

// Each test plugs simulated cameras by serial and holds at most one upgrade dialog and an optional
// main window. TearDown takes all of these down in a fixed order.
class FirmwareDialogTest : public ::testing::Test {
 protected:
  // The order matters: the dialog goes first, then the window, then the simulated cameras. Only
  // after that is every camera device expected to be gone.
  void TearDown() override {
    dialog_.reset();
    if (window_) finishMainWindow(std::move(window_));
    // Removes each serial this test plugged, so the next test starts with an empty simulated bus.
    for (const std::string& serial : serials_) UsbAccess::instance().simulated().remove(serial);
    // Waits up to 5 s for every device object to be released.
    EXPECT_TRUE(pumpUntil([] { return liveDevices().empty(); }, 5000)) << "a camera device outlived the dialogs";
  }

  // The serial is recorded before plugging, so TearDown removes it even when the plug fails.
  std::shared_ptr<SimCamera> plug(const std::string& serial) {
    serials_.push_back(serial);
    auto camera = UsbAccess::instance().simulated().plug(serial);
    EXPECT_TRUE(camera);
    return camera;
  }
  // Opening with "wb" truncates an existing file. The "corrupted" case relies on this to rewrite a
  // chosen file in place. The path is returned even when the open fails, so the test then sees a
  // missing file.
  std::string writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = testHome() + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_TRUE(f);
    if (f) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return path;
  }
  // The upgrade dialog, shown without its own event loop.
  FirmwareUpgradeDialog& dialog() {
    // Each call destroys the previous dialog and builds a new one. The menu test relies on this to
    // get a fresh dialog that reads the restarted camera.
    dialog_ = std::make_unique<FirmwareUpgradeDialog>();
    dialog_->show();
    return *dialog_;
  }
  QPushButton* upgradeButton() { return child<QPushButton>(dialog_.get(), "upgrade_button"); }
  QLabel* versionLabel() { return child<QLabel>(dialog_.get(), "firmware_version_label"); }
  QLabel* reasonLabel() { return child<QLabel>(dialog_.get(), "upgrade_reason_label"); }
  // Starts the upgrade from a dialog showing `path` with a readable file,
  // and the progress dialog that follows it.
  std::unique_ptr<FirmwareUpgradeProgressDialog> upgradeFrom(const std::string& file) {
    // Stored before the dialog is built, because a new dialog shows the stored path (see the first
    // test).
    QSettings().setValue("firmware_file", QString::fromStdString(file));
    FirmwareUpgradeDialog& d = dialog();
    // Upgrade becomes enabled only once a camera and a usable file have been seen, so this waits
    // up to 10 s for it.
    EXPECT_TRUE(pumpUntil([&] { return upgradeButton()->isEnabled(); }, 10000));
    upgradeButton()->click();
    // The dialog was opened with show(), not exec(), so the click settles its result at once.
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The progress dialog follows the upgrade dialog's message, progress and status futures for
    // the device that was chosen.
    auto progress = std::make_unique<FirmwareUpgradeProgressDialog>(nullptr, d.message(), d.progress(), d.status(),
                                                                     d.device().value());
    progress->show();
    return progress;
  }

  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<FirmwareUpgradeDialog> dialog_;
  std::vector<std::string> serials_;
};

TEST_F(FirmwareDialogTest, WithoutCamerasNothingCanBeUpgraded) {
  // The test writes a valid file and stores it, so the only thing missing is a camera.
  const std::string file = writeFile("new.kfx", simFirmwareImage({1, 4, 2}, 4096));
  QSettings().setValue("firmware_file", QString::fromStdString(file));
  FirmwareUpgradeDialog& d = dialog();
  EXPECT_EQ(d.windowTitle(), "Upgrade Firmware");
  EXPECT_FALSE(d.windowFlags() & Qt::WindowContextHelpButtonHint);
  auto* devices = child<QComboBox>(&d, "device_combobox");
  // The device list settles on a single placeholder entry.
  ASSERT_TRUE(pumpUntil([&] { return devices->count() == 1 && devices->itemText(0) == "No Devices Found"; }));
  // Gives any late update time to land before the test checks that the labels keep their
  // placeholders.
  pumpFor(200);
  EXPECT_EQ(versionLabel()->text(), "-");
  EXPECT_EQ(child<QLineEdit>(&d, "firmware_line_edit")->text().toStdString(), file);
  EXPECT_FALSE(upgradeButton()->isEnabled());
  EXPECT_EQ(reasonLabel()->text(), "No camera.");
}

TEST_F(FirmwareDialogTest, UpgradeNeedsACameraAndAReadableFile) {
  plug("SIM0002");
  QSettings().setValue("firmware_file", QString::fromStdString(testHome() + "/missing.kfx"));
  FirmwareUpgradeDialog& d = dialog();
  // A freshly plugged simulated camera reports 1.2.0.
  ASSERT_TRUE(pumpUntil([&] { return versionLabel()->text() == "1.2.0"; }, 10000)) << "the factory firmware";
  EXPECT_EQ(d.model().value(), "vexa5u3mt9v022");
  EXPECT_FALSE(upgradeButton()->isEnabled()) << "the stored file is missing";
  // The reason comes from the stored path, which does not exist.
  EXPECT_EQ(reasonLabel()->text(), "No such file or directory.");

  // Typing a path stores it; the line next to the button says why a path
  // cannot be used, and a FIFO is judged without blocking.
  auto* edit = child<QLineEdit>(&d, "firmware_line_edit");
  const std::vector<std::uint8_t> valid = simFirmwareImage({1, 4, 2}, 4096);
  const std::string fifo = testHome() + "/pipe.kfx";
  // Opening a named pipe for reading would block until a writer appears. This case checks that the
  // dialog classifies the path without opening it that way.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    const char* reason;
  };
  // There are three unusable paths: the test home directory itself, the FIFO, and a file holding
  // only the first 20 bytes of a valid image. The third message names that offset of 20.
  for (const Case& c : {Case{testHome(), "Not a regular file (a folder)."}, Case{fifo, "Not a regular file (a FIFO)."},
                        Case{writeFile("cut.kfx", std::vector<std::uint8_t>(valid.begin(), valid.begin() + 20)),
                             "Truncated at byte 20 (section 1 needs 4084 bytes)."}}) {
    SCOPED_TRACE(c.path);
    // Clearing first means each case types its path over an empty field, not appended to the
    // previous one.
    edit->clear();
    QTest::keyClicks(edit, QString::fromStdString(c.path));
    EXPECT_FALSE(upgradeButton()->isEnabled());
    EXPECT_EQ(reasonLabel()->text(), c.reason);
  }
  const std::string file = writeFile("typed.kfx", valid);
  edit->clear();
  QTest::keyClicks(edit, QString::fromStdString(file));
  EXPECT_TRUE(upgradeButton()->isEnabled());
  // A usable path leaves no reason, and it is stored in the settings as soon as it is typed.
  EXPECT_EQ(reasonLabel()->text(), "");
  EXPECT_EQ(QSettings().value("firmware_file").toString().toStdString(), file);

  // Browse offers firmware files and stores the one chosen.
  const std::string chosen = writeFile("chosen.kfx", simFirmwareImage({1, 4, 2}, 4096));
  // Remembers the chooser, as proof that a file dialog really appeared.
  QFileDialog* seen = nullptr;
  // Browse opens the file dialog modally. The step checks its title and filter, selects the file
  // and accepts it from inside the nested loop.
  const bool chose = runModal([&] { child<QPushButton>(&d, "browse_button")->click(); }, [&] {
    auto* chooser = visible<QFileDialog>();
    if (!chooser) return false;
    seen = chooser;
    EXPECT_EQ(chooser->windowTitle(), "Choose firmware file");
    EXPECT_EQ(chooser->nameFilters(), QStringList{"Firmware files (*.kfx)"});
    chooser->selectFile(QString::fromStdString(chosen));
    static_cast<QDialog*>(chooser)->accept();
    return true;
  });
  EXPECT_TRUE(chose && seen);
  EXPECT_EQ(QSettings().value("firmware_file").toString().toStdString(), chosen);
  EXPECT_EQ(edit->text().toStdString(), chosen);
  EXPECT_TRUE(upgradeButton()->isEnabled());
}

TEST_F(FirmwareDialogTest, AFileThatChangedAfterItWasChosenSendsNothing) {
  auto camera = plug("SIM0002");
  struct Case {
    const char* name;
    std::function<void(const std::string&)> change;
    const char* text;
  };
  // The first case deletes the file. The second rewrites the same path with one bit changed, so
  // the size stays the same but the contents no longer match.
  const std::vector<Case> cases = {
      {"removed", [](const std::string& f) { std::remove(f.c_str()); },
       "Failed to read firmware file: no such file or directory"},
      {"corrupted",
       [this](const std::string&) {
         std::vector<std::uint8_t> image = simFirmwareImage({1, 4, 2}, 4096);
         // XOR with 1 flips the lowest bit of byte 2000.
         image[2000] ^= 1;
         writeFile("chosen.kfx", image);
       },
       "Refused the firmware file: checksum mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = writeFile("chosen.kfx", simFirmwareImage({1, 4, 2}, 4096));
    QSettings().setValue("firmware_file", QString::fromStdString(file));
    FirmwareUpgradeDialog& d = dialog();
    ASSERT_TRUE(pumpUntil([&] { return upgradeButton()->isEnabled(); }, 10000));
    // The change happens after the dialog has already accepted the file.
    c.change(file);
    QString title, text;
    // Upgrade shows a message box modally. The step records its title and text, then presses OK.
    runModal([&] { upgradeButton()->click(); }, [&] {
      auto* box = visible<QMessageBox>();
      if (!box) return false;
      title = box->windowTitle();
      text = box->text();
      box->button(QMessageBox::Ok)->click();
      return true;
    });
    EXPECT_EQ(title, "Firmware upgrade failure");
    // Only the prefix is fixed; the rest of the text is not checked.
    EXPECT_TRUE(text.startsWith(c.text)) << text.toStdString();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    // The status stays 0 and, after 300 ms, the message is still the initial one. This shows that
    // no programming step reported anything.
    EXPECT_EQ(d.status().value(), 0);
    pumpFor(300);
    EXPECT_EQ(d.message().value(), "Upgrading ...") << "the camera heard nothing";
  }
  // After both cases the camera still runs its factory firmware.
  EXPECT_EQ(camera->firmwareVersion(), kSimFactoryFirmware);
}

// The program's own way: the Camera menu, both dialogs, the restart.
TEST_F(FirmwareDialogTest, TheMenuEntryProgramsTheCameraWhichRestartsWithTheNewVersion) {
  auto camera = plug("SIM0002");
  // A larger image than in the other tests, written and stored before the main window starts.
  const std::string file = writeFile("new.kfx", simFirmwareImage({1, 4, 2}, 150000));
  QSettings().setValue("firmware_file", QString::fromStdString(file));
  window_ = startMainWindow();
  window_->show();
  QAction* entry = nullptr;
  // Finds the entry by its menu texts, mnemonics included.
  for (QAction* top : window_->menuBar()->actions())
    if (top->text() == "&Camera")
      for (QAction* a : top->menu()->actions())
        if (a->text() == "&Firmware Upgrade ...") entry = a;
  ASSERT_TRUE(entry);

  // Cancel first: nothing starts and no progress dialog follows.
  bool progressSeen = false;
  // Records whether a progress dialog showed up on any tick before the cancel.
  runModal([&] { entry->trigger(); }, [&] {
    progressSeen = progressSeen || visible<FirmwareUpgradeProgressDialog>();
    auto* d = visible<FirmwareUpgradeDialog>();
    if (!d) return false;
    child<QPushButton>(d, "cancel_button")->click();
    return true;
  });
  pumpFor(300);
  EXPECT_FALSE(progressSeen || visible<FirmwareUpgradeProgressDialog>());
  EXPECT_EQ(camera->firmwareVersion(), kSimFactoryFirmware);

  // Then the upgrade.
  int stage = 0;
  QString finalMessage, restart;
  int finalProgress = -1;
  // Starts as true, so the final check fails if the finishing branch never reads the warning's
  // visibility.
  bool warningShown = true;
  const bool done = runModal([&] { entry->trigger(); }, [&] {
    if (stage == 0) {
      auto* d = visible<FirmwareUpgradeDialog>();
      if (!d || !child<QPushButton>(d, "upgrade_button")->isEnabled()) return false;
      if (child<QLabel>(d, "firmware_version_label")->text() != "1.2.0") return false;
      child<QPushButton>(d, "upgrade_button")->click();
      stage = 1;
      // Returns false so that runModal keeps ticking into the progress stage.
      return false;
    }
    auto* p = visible<FirmwareUpgradeProgressDialog>();
    if (!p) return false;
    EXPECT_EQ(p->windowTitle(), "Upgrading Firmware ...");
    EXPECT_FALSE(p->windowFlags() & Qt::WindowCloseButtonHint);
    auto* close = child<QPushButton>(p, "close_button");
    // While Close is disabled, the warning must be visible.
    if (!close->isEnabled()) {
      EXPECT_TRUE(child<QLabel>(p, "warning_label")->isVisible());
      // Escape does not close it while the camera is being programmed.
      QTest::keyClick(p, Qt::Key_Escape);
      return false;
    }
    // The warning goes with the end; the restarted camera's version follows.
    warningShown = child<QLabel>(p, "warning_label")->isVisible();
    restart = child<QLabel>(p, "restart_label")->text();
    // The restart line can arrive after Close is enabled, so the step keeps polling until it
    // reports the restart.
    if (!restart.startsWith("The camera restarted")) return false;
    finalMessage = child<QLabel>(p, "message_label")->text();
    finalProgress = child<QProgressBar>(p, "progress_bar")->value();
    // Closing the progress dialog ends the nested loop, and then `open` returns.
    close->click();
    return true;
  });
  ASSERT_TRUE(done) << restart.toStdString();
  EXPECT_EQ(finalMessage, "Successfully programmed firmware.");
  EXPECT_EQ(finalProgress, 100);
  EXPECT_EQ(restart, "The camera restarted with firmware 1.4.2.");
  EXPECT_FALSE(warningShown);

  // The restarted camera reports the version found in its flash.
  ASSERT_TRUE(pumpUntil([&] { return camera->plugged() && camera->firmwareVersion() == SimFirmwareVersion{1, 4, 2}; },
                        10000));
  // A fresh dialog reads the restarted camera's version.
  dialog();
  EXPECT_TRUE(pumpUntil([&] { return versionLabel()->text() == "1.4.2"; }, 10000)) << versionLabel()->text().toStdString();
}

TEST_F(FirmwareDialogTest, ProgrammingFaultsEndWithTheirStatusAndMessage) {
  struct Case {
    const char* name;
    int request;
    int status;
    const char* message;
  };
  // In each case one control transfer of the listed request fails. The progress then ends with
  // that case's status, and the message carries the status in brackets.
  for (const Case& c : {Case{"erase", 0xC4, 1, "Failed to program Firmware (1) ..."},
                        Case{"write", 0xC2, 2, "Failed to program Firmware (2) ..."}}) {
    SCOPED_TRACE(c.name);
    auto camera = plug("SIM0002");
    const std::string file = writeFile("new.kfx", simFirmwareImage({1, 4, 2}, 70000));
    // Together these two settings arm a single failure of that request.
    camera->faults().failControlRequest = c.request;
    camera->faults().failControlTransfers = 1;
    auto progress = upgradeFrom(file);
    auto* close = child<QPushButton>(progress.get(), "close_button");
    // Waits up to 20 s for the run to finish and enable Close.
    ASSERT_TRUE(pumpUntil([&] { return close->isEnabled(); }, 20000));
    EXPECT_EQ(dialog_->status().value(), c.status);
    EXPECT_EQ(child<QLabel>(progress.get(), "message_label")->text(), c.message);
    // The note stays empty, because the camera itself reported the failure through the status.
    EXPECT_EQ(progress->note(), "") << "the camera said why";
    close->click();
    EXPECT_FALSE(progress->isVisible());
    camera->faults().failControlRequest = 0;
    progress.reset();
    // TearDown is run by hand so the device is gone before the next case plugs the same serial.
    // The list is then cleared so the fixture's own TearDown does not remove the serials again.
    TearDown();
    serials_.clear();
  }
}

TEST_F(FirmwareDialogTest, UnpluggingMidUpgradeLetsTheOperatorClose) {
  auto camera = plug("SIM0002");
  const std::string file = writeFile("new.kfx", simFirmwareImage({1, 4, 2}, 70000));
  camera->faults().stallErases = true;  // the camera stays busy erasing
  auto progress = upgradeFrom(file);
  // This message means programming has begun.
  ASSERT_TRUE(pumpUntil([&] { return dialog_->message().value() == "Upgrading firmware ..."; }, 10000));
  auto* close = child<QPushButton>(progress.get(), "close_button");
  EXPECT_FALSE(close->isEnabled());
  // Pulling the camera mid-upgrade must enable Close and leave a note that names the disconnect.
  camera->unplug();
  ASSERT_TRUE(pumpUntil([&] { return close->isEnabled(); }, 10000));
  EXPECT_TRUE(pumpUntil([&] { return progress->note().contains("disconnected"); }, 5000)) << "the note says why";
  close->click();
  EXPECT_FALSE(progress->isVisible());
}

TEST_F(FirmwareDialogTest, AnUpgradeThatNeverAnswersCanStillBeClosed) {
  // Targets nobody posts to: a device whose job never starts.
  auto message = makeValueFuture(std::string("Upgrading ..."));
  auto progress = makeValueFuture(0);
  auto status = makeValueFuture(0);

  auto camera = plug("SIM0002");
  // The dialog is fed futures that never change, and it is given an extra constructor argument.
  // With these it eventually notes "No progress" and enables Close, while the message stays at its
  // initial text.
  FirmwareUpgradeProgressDialog silent(nullptr, message, progress, status, kMono, 400000);
  silent.show();
  auto* close = child<QPushButton>(&silent, "close_button");
  EXPECT_FALSE(close->isEnabled());
  ASSERT_TRUE(pumpUntil([&] { return silent.note().startsWith("No progress"); }, 10000));
  EXPECT_TRUE(close->isEnabled());
  EXPECT_EQ(child<QLabel>(&silent, "message_label")->text(), "Upgrading ...");
  EXPECT_TRUE(child<QLabel>(&silent, "warning_label")->text().startsWith("DO NOT SHUT OFF YOUR COMPUTER"));

  // Built without that argument, this dialog keeps Close disallowed while the camera is plugged.
  // It allows Close only after the unplug.
  FirmwareUpgradeProgressDialog gone(nullptr, message, progress, status, kMono);
  gone.show();
  // Half a second of events, so a wrong early permission would have time to show.
  pumpFor(500);
  EXPECT_FALSE(gone.closeAllowed()) << "the camera is there";
  camera->unplug();
  ASSERT_TRUE(pumpUntil([&] { return gone.closeAllowed(); }, 10000));
  EXPECT_TRUE(gone.note().contains("disconnected"));
}

}  // namespace
