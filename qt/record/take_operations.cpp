/*
 * Carries out the recording list's rename, delete and open requests against the track catalogue.
 * Rename and delete each run their own modal dialog or message box. A failed catalogue call is
 * reported in a critical box, and each returns whether the change went through. Opening collects
 * the take's distinct track types and asks the registry for playback screens that accept them. It
 * then stores the take in settings and pushes the first screen.
 */
#include "qt/record/take_operations.h"

#include <QMessageBox>
#include <algorithm>
#include <string>
#include <vector>

#include "core/record/record_log.h"
#include "core/record/track_list_future.h"
#include "core/settings/settings_future.h"
#include "qt/record/playback_screen_registry.h"
#include "qt/record/rename_take_dialog.h"
#include "qt/screen/screen.h"
#include "qt/screen/screen_container.h"

namespace {
const char kPlaybackRecordingKey[] = "playback_recording";

// The name of the take in the catalogue; empty when it has no track there.
std::string takeName(const UID& take) {
  // A take has one catalogue entry per track; the first entry with the take's UID supplies the
  // name.
  for (const RecordTrackInfo& t : trackCatalogueImpl()->tracks())
    if (t.take_uid == take) return t.take_name;
  return std::string();
}
// Whether a take other than `take` has the name `name`.
bool otherTakeNamed(const UID& take, const std::string& name) {
  for (const RecordTrackInfo& t : trackCatalogueImpl()->tracks())
    if (t.take_uid != take && t.take_name == name) return true;
  return false;
}
}  // namespace

bool renameTakeAsked(QWidget* parent, const UID& take) {
  RenameTakeDialog dialog(parent, takeName(take));
  if (dialog.exec() != QDialog::Accepted) return false;
  const std::string name = dialog.name();
  // The comparison is exact, so names that differ only in case raise no warning.
  if (otherTakeNamed(take, name)) {
    // Two takes of one name are told apart only by their dates and UIDs.
    const QString text = QString("Another take is already named '%1'. Rename this one to the same name anyway?")
                             .arg(QString::fromStdString(name));
    // No is the default button, so pressing Enter leaves the take unrenamed.
    if (QMessageBox::warning(parent, "Take rename", text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
        QMessageBox::Yes)
      return false;
  }
  if (trackCatalogueImpl()->renameTake(take, name)) return true;
  QMessageBox::critical(parent, "Take rename", "Encountered an error during take rename.");
  return false;
}

bool deleteTakeAsked(QWidget* parent, const UID& take) {
  if (QMessageBox::question(parent, "Confirm Delete", "Are you sure you want to delete this take?",
                            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return false;
  if (trackCatalogueImpl()->deleteTake(take)) return true;
  QMessageBox::critical(parent, "Take delete", "Encountered an error during take delete.");
  return false;
}

bool openTakeForPlayback(const UID& take) {
  std::vector<std::string> types;
  for (const RecordTrackInfo& t : trackCatalogueImpl()->tracks())
    if (t.take_uid == take && std::find(types.begin(), types.end(), t.track_type) == types.end())
      types.push_back(t.track_type);
  const auto screens = playbackScreensFor(types);
  if (screens.empty()) {
    LUMARO_WARNING(lcPlayback) << "no playback screens for this take";
    return false;
  }
  {
    LogLine line(lcPlayback(), QtInfoMsg);
    line.stream() << "available playback screens:";
    for (const auto& s : screens) line.stream() << " " << s.first;
  }

  // The take is stored whenever some screen can play it. This holds even without a container, or
  // when the target screen is already current and nothing is pushed.
  writeSetting<UID>(kPlaybackRecordingKey, take);
  ScreenContainer* container = ScreenContainer::instance();
  const std::string& target = screens.front().first;
  if (container && (!container->current() || container->current()->name() != target)) {
    // One playback screen at a time: another one on top gives way first.
    container->popWhile([&target](const std::string& name) { return isPlaybackScreen(name) && name != target; });
    container->push(target);
  }
  return true;
}
