#pragma once
// RecordingListWidget, "Recorded Videos List": every take of the track
// catalogue, sorted by date (newest first) or by name as "Sort By:" says
// (kept in "recordlist_sort_mode"), with Rename and Delete for the selected
// take (not for the take being recorded). It follows the catalogue live: a take shows up while it records and
// goes when deleted. Activating a row (double click, Enter) opens the take
// for playback. Main thread only.

#include <QWidget>
#include <memory>
#include <vector>

#include "core/async/uid.h"
#include "core/async/value_future.h"
#include "core/record/track_views.h"

class Ui_RecordingListWidget;

class RecordingListWidget : public QWidget {
  Q_OBJECT

 public:
  explicit RecordingListWidget(QWidget* parent = nullptr);
  ~RecordingListWidget() override;

  // The takes in the order shown.
  const Future_<std::vector<UID>>& rows() const { return rows_; }
  const ValueFuture_<std::vector<UID>>& selection() const { return selection_; }

  // The row texts: the take's name, and its creation time in local time.
  static std::string takeText(const RecordTrackInfo& take, int column);
  // The takes in the order of a sort mode: 0 by date, newest first; 1 by
  // name regardless of case, newest first among equal names.
  static std::vector<UID> sortTakes(const TakeMap& takes, int mode);

 signals:
  // A take was opened for playback from the list.
  void takeOpened();

 private slots:
  void renameClicked();
  void deleteClicked();
  void rowActivated(const QModelIndex& index);

 private:
  // The one selected take, or null.
  const UID* selectedTake() const;
  // Runs a take operation that asks the operator on the selected take.
  void askAboutSelectedTake(bool (*ask)(QWidget*, const UID&));

  std::unique_ptr<Ui_RecordingListWidget> ui_;
  Future_<TakeMap> takes_;
  Future_<int> sortMode_;
  Future_<std::vector<UID>> rows_;
  ValueFuture_<std::vector<UID>> selection_ = makeValueFuture<std::vector<UID>>();
};
