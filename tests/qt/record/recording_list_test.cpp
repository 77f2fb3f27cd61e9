// The recording list on real takes: live rows, sorting, the empty text,
// rename and delete with their boxes (also on a read-only recordings
// directory), opening a take for playback, and the dialog's geometry.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <regex>

#include "core/record/file_system.h"
#include "core/record/recordings_dir.h"
#include "core/record/track_list_future.h"
#include "qt/record/playback_screen_registry.h"
#include "qt/record/recording_list_dialog.h"
#include "qt/record/recording_list_widget.h"
#include "qt/record/rename_take_dialog.h"
#include "qt/record/take_operations.h"
#include "qt/record/take_order.h"
#include "tests/qt/record/take_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/qt_modal.h"
#include "tests/support/qt_pump.h"
#include "tests/support/read_only_dir.h"

namespace {

// Registers a playback screen named "testplayback". Its list includes "images", the default track
// type of writeTake, and not "audio". The playback test below relies on it being the only screen
// offered for an images take.
PlaybackScreenRegistration testPlayback("testplayback", "test playback", {"", "images", "stills"});

template <class W>
W* child(QWidget* parent, const char* name) {
  // Looks the child up by objectName. When it is absent, the test gets a non-fatal failure naming
  // it, and null is returned.
  W* w = parent->findChild<W*>(name);
  EXPECT_TRUE(w) << name;
  return w;
}

QStringList column(QTableView* table, int c) {
  QStringList out;
  // Reads the display text of column c, in the row order the view's model gives.
  for (int r = 0; r < table->model()->rowCount(); ++r) out << table->model()->index(r, c).data().toString();
  return out;
}

void selectRow(QTableView* table, int row) { table->selectRow(row); }

// Files of the take named `name` (track files are named after their take).
std::size_t filesOf(const std::string& name) {
  std::size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(recordingsDir()))
    if (e.path().filename().string().rfind(name + "-", 0) == 0) ++n;
  return n;
}

// Types `name` into the rename dialog and presses OK.
std::shared_ptr<bool> renameTo(const QString& name) {
  // onNext must be armed before the click that opens the modal dialog. The returned flag becomes
  // true once the handler has run. selectAll makes the typed name replace the proposed one, and
  // Return accepts the dialog.
  return onNext<RenameTakeDialog>([name](RenameTakeDialog* d) {
    auto* edit = d->findChild<QLineEdit*>("name_edit");
    edit->selectAll();
    QTest::keyClicks(edit, name);
    QTest::keyClick(edit, Qt::Key_Return);
  });
}

TEST(RecordingList, SortModes) {
  TakeMap takes;
  const UID a = UID::create(), b = UID::create(), c = UID::create(), d = UID::create();
  auto add = [&](const UID& u, const char* name, std::int64_t created) {
    takes[u].take_name = name;
    takes[u].created = created;
  };
  add(a, "bravo", 100);
  add(b, "Alpha", 300);
  add(c, "charlie", 200);
  add(d, "alpha", 400);
  // Mode 0 sorts by created time, newest first: 400, 300, 200, 100. In mode 1 "alpha" and "Alpha"
  // tie when case is ignored, so the newer d (400) comes before b (300), then bravo, then charlie.
  EXPECT_EQ(RecordingListWidget::sortTakes(takes, 0), (std::vector<UID>{d, b, c, a})) << "newest first";
  EXPECT_EQ(RecordingListWidget::sortTakes(takes, 1), (std::vector<UID>{d, b, a, c}))
      << "by name whatever the case, then newest first";
}

// Takes that come in batches (as a large folder's do) are sorted alone and
// merged in: the order is the one a full sort gives, in both modes, and a
// view made anew (a take renamed) sorts everything again.
TEST(RecordingList, OrderOfTakesAddedInBatchesIsTheFullOrder) {
  for (int mode : {int(TakeOrder::ByDate), int(TakeOrder::ByName)}) {
    TakeMap takes;
    std::vector<UID> added;
    TakeOrder order;
    // The rebuild count stays 1 while the batches arrive and `added` collects every UID created so
    // far. Raising the count to 2 below stands for a view made anew.
    TakesViewChanges changes{1, &added};
    const char* names[] = {"bravo", "Alpha", "charlie", "alpha", "Delta"};
    for (int batch = 0; batch < 6; ++batch) {
      for (int i = 0; i < 7; ++i) {
        const UID u = UID::create();
        // i runs over 0..41. Names repeat every 5 and times every 4, so equal names, equal times
        // and equal pairs all occur and test the tie-breaks.
        takes[u].take_name = names[(batch * 7 + i) % 5];
        takes[u].created = (batch * 7 + i) % 4;  // equal times too
        added.push_back(u);
      }
      // ASSERT stops the test at the first batch whose merged order differs from a full sort.
      ASSERT_EQ(order.update(takes, mode, &changes), RecordingListWidget::sortTakes(takes, mode)) << batch;
    }
    // Renames one existing take and gives it a time earlier than every other take (0..3), so the
    // full re-sort has to move it.
    takes.begin()->second.take_name = "zulu";
    takes.begin()->second.created = -1;
    added.clear();
    changes.rebuilds = 2;
    EXPECT_EQ(order.update(takes, mode, &changes), RecordingListWidget::sortTakes(takes, mode));
  }
}

TEST(RecordingList, FollowsTheCatalogueLive) {
  RecordingListWidget list;
  list.show();
  auto* table = child<QTableView>(&list, "takes_table");
  auto* empty = child<QLabel>(&list, "empty_label");
  EXPECT_EQ(list.windowTitle(), "Recorded Videos List");
  EXPECT_EQ(empty->text(), "This popup shows the list of recorded videos, but there are currently none.");
  // Waits until the catalogue has finished enumerating, so the empty state is judged on a
  // completed scan.
  ASSERT_TRUE(pumpUntil([&] { return !trackCatalogueImpl()->enumerating(); }));
  EXPECT_TRUE(empty->isVisible());
  EXPECT_FALSE(table->isVisible());
  EXPECT_FALSE(child<QPushButton>(&list, "rename_button")->isEnabled());
  EXPECT_FALSE(child<QPushButton>(&list, "delete_button")->isEnabled());
  EXPECT_EQ(table->model()->headerData(0, Qt::Horizontal).toString(), "Take");

  // Takes recorded while the list is open show up without a rescan.
  writeTake("bravo", {0, seconds(1)});
  writeTake("Alpha", {0, seconds(1)});
  ASSERT_TRUE(pumpUntil([&] { return table->model()->rowCount() == 2; }));
  EXPECT_TRUE(table->isVisible());
  EXPECT_FALSE(empty->isVisible());

  auto* sort = child<QComboBox>(&list, "sort_combo");
  EXPECT_EQ(sort->itemText(0), "Date");
  EXPECT_EQ(sort->itemText(1), "Name");
  sort->setCurrentIndex(1);
  // Choosing a sort mode persists it at once under "recordlist_sort_mode".
  EXPECT_EQ(QSettings().value("recordlist_sort_mode").toInt(), 1);
  // By name with case ignored, "Alpha" comes before "bravo". Column 1 must match the date format
  // of takeText.
  EXPECT_EQ(column(table, 0), (QStringList{"Alpha", "bravo"}));
  EXPECT_TRUE(std::regex_match(column(table, 1).at(0).toStdString(),
                               std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
}

TEST(RecordingList, RenameAndDeleteWithTheirBoxes) {
  // Set before the widget is built, so the rows start in name order: One, Two.
  QSettings().setValue("recordlist_sort_mode", 1);
  writeTake("One", {0, seconds(1)});
  writeTake("Two", {0, seconds(1)});
  RecordingListWidget list;
  list.show();
  auto* table = child<QTableView>(&list, "takes_table");
  auto* rename = child<QPushButton>(&list, "rename_button");
  auto* remove = child<QPushButton>(&list, "delete_button");
  ASSERT_TRUE(pumpUntil([&] { return table->model()->rowCount() == 2; }));

  // Rename: the dialog proposes the current name; the row and the files follow.
  selectRow(table, 0);
  ASSERT_TRUE(rename->isEnabled());
  QString proposed;
  // This handler only reads the proposed name and rejects, so nothing is renamed.
  onNext<RenameTakeDialog>([&](RenameTakeDialog* d) {
    proposed = d->findChild<QLineEdit*>("name_edit")->text();
    EXPECT_EQ(d->windowTitle(), "Rename Take ...");
    d->reject();
  });
  rename->click();
  EXPECT_EQ(proposed, "One");
  auto renamed = renameTo("Zulu");
  rename->click();
  EXPECT_TRUE(*renamed);
  EXPECT_EQ(column(table, 0), (QStringList{"Two", "Zulu"}));
  // Two files per take, and both now start with the new name.
  EXPECT_EQ(filesOf("Zulu"), 2u) << "database and pixels, under the new name";
  EXPECT_EQ(filesOf("One"), 0u);

  // A name another take has warns first: No keeps the name, Yes renames.
  selectRow(table, 0);
  // Row 0 is "Two" here. Both answers still show the rename dialog first; only Yes leaves two
  // takes named "Zulu".
  for (auto answer : {QMessageBox::No, QMessageBox::Yes}) {
    auto again = renameTo("Zulu");
    auto warned = answerNextBox(answer);
    rename->click();
    EXPECT_TRUE(*again);
    EXPECT_EQ(warned->title, "Take rename");
    EXPECT_EQ(warned->text, "Another take is already named 'Zulu'. Rename this one to the same name anyway?");
  }
  EXPECT_EQ(column(table, 0), (QStringList{"Zulu", "Zulu"}));
  selectRow(table, 0);
  auto back = renameTo("Two");
  rename->click();
  ASSERT_TRUE(*back);
  EXPECT_EQ(column(table, 0), (QStringList{"Two", "Zulu"})) << "no warning for a name no other take has";

  {
    ReadOnlyDirectory readOnly(recordingsDir());
    // GTEST_SKIP ends the test here when the directory cannot be made read-only. Leaving the block
    // makes it writable again, which the delete after the block needs.
    if (!readOnly.active()) GTEST_SKIP() << "cannot make the recordings directory read-only here";
    // Row 1 is "Zulu". The rename fails on the read-only directory and shows the error box.
    selectRow(table, 1);
    auto done = renameTo("Yankee");
    auto box = answerNextBox();
    rename->click();
    EXPECT_TRUE(*done);
    EXPECT_TRUE(box->seen);
    EXPECT_EQ(box->title, "Take rename");
    EXPECT_EQ(box->text, "Encountered an error during take rename.");

    // "No" keeps the take; "Yes" fails on the read-only directory: the box
    // says so, the files stay (the list forgets the take until the next start).
    selectRow(table, 0);
    // Each box needs its own handler armed before the click. A delete asks first, and "No" keeps
    // both rows.
    auto no = answerNextBox(QMessageBox::No);
    remove->click();
    EXPECT_EQ(no->title, "Confirm Delete");
    EXPECT_EQ(no->text, "Are you sure you want to delete this take?");
    EXPECT_EQ(table->model()->rowCount(), 2);
    auto yes = answerNextBox(QMessageBox::Yes);
    // A second handler catches the error box that follows the confirmed delete.
    auto failed = answerNextBox();
    remove->click();
    EXPECT_TRUE(yes->seen);
    EXPECT_TRUE(failed->seen);
    EXPECT_EQ(failed->title, "Take delete");
    EXPECT_EQ(failed->text, "Encountered an error during take delete.");
    EXPECT_EQ(filesOf("Two"), 2u);
  }
  // Back on a writable directory the delete goes through.
  ASSERT_EQ(column(table, 0), QStringList{"Zulu"});
  selectRow(table, 0);
  auto yes = answerNextBox(QMessageBox::Yes);
  remove->click();
  EXPECT_TRUE(yes->seen);
  EXPECT_EQ(table->model()->rowCount(), 0);
  // With a writable directory, both files of the take are gone and the empty label shows again.
  EXPECT_EQ(filesOf("Zulu"), 0u);
  EXPECT_TRUE(child<QLabel>(&list, "empty_label")->isVisible());
}

TEST(RecordingList, OpeningATakeForPlayback) {
  const UID images = writeTake("Images", {0, seconds(1)});
  const UID audio = writeTake("Audio", {0, seconds(1)}, "audio");
  ASSERT_TRUE(pumpUntil([&] { return !trackCatalogueImpl()->enumerating(); }));
  {
    LogCapture log;
    // An audio take matches no registered playback screen: the call returns false, logs the reason
    // and writes no "playback_recording".
    EXPECT_FALSE(openTakeForPlayback(audio));
    EXPECT_EQ(log.text(), "no playback screens for this take\n");
    EXPECT_FALSE(QSettings().contains("playback_recording"));
  }

  // A double click on the row opens the take.
  QSettings().setValue("recordlist_sort_mode", 1);
  RecordingListWidget list;
  // The list must be exposed so that visualRect and the mouse events hit a mapped viewport.
  ASSERT_TRUE(showExposed(list));
  auto* table = child<QTableView>(&list, "takes_table");
  ASSERT_TRUE(pumpUntil([&] { return table->model()->rowCount() == 2; }));
  QSignalSpy opened(&list, &RecordingListWidget::takeOpened);
  LogCapture log;
  const QRect row = table->visualRect(table->model()->index(1, 0));
  // The single click selects the row before the double click opens it; takeOpened fires once.
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row.center());
  QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, row.center());
  EXPECT_EQ(opened.count(), 1);
  EXPECT_EQ(log.text(), "available playback screens: testplayback\n");
  // Opening stores the take's UID string as the recording to play back.
  EXPECT_EQ(QSettings().value("playback_recording").toString().toStdString(), images.toString());
}

TEST(RecordingList, DialogKeepsItsGeometry) {
  QMainWindow window;
  // showFor creates the dialog, or returns the one that already exists. It is not modal.
  RecordingListDialog* dialog = RecordingListDialog::showFor(&window);
  EXPECT_EQ(dialog->windowTitle(), "Recordings");
  EXPECT_FALSE(dialog->isModal());
  ASSERT_TRUE(waitExposed(*dialog));
  dialog->resize(500, 420);
  // The resize may land later, so the test waits for it before closing; otherwise a different size
  // would be saved.
  ASSERT_TRUE(pumpUntil([&] { return dialog->size() == QSize(500, 420); }));
  dialog->close();
  EXPECT_FALSE(QSettings().value("recording_list_dialog_geometry").toByteArray().isEmpty());
  // While the dialog is alive, showFor returns it again. Once it is deleted, existing() is null
  // and a new dialog restores the saved 500×420.
  EXPECT_EQ(RecordingListDialog::showFor(&window), dialog) << "one dialog, shown again";
  delete dialog;
  EXPECT_EQ(RecordingListDialog::existing(), nullptr);

  RecordingListDialog* again = RecordingListDialog::showFor(&window);
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(again->size(), QSize(500, 420));
  delete again;
}

}  // namespace
