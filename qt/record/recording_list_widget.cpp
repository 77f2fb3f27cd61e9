#include "qt/record/recording_list_widget.h"

#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <ctime>
#include <memory>

#include "core/async/function_future.h"
#include "core/settings/settings_future.h"
#include "qt/bind/uibind_item_view.h"
#include "qt/bind/uibind_simple_combobox.h"
#include "qt/bind/uifunc.h"
#include "qt/record/record_control.h"
#include "qt/record/take_operations.h"
#include "qt/record/take_order.h"
#include "ui_recording_list_widget.h"

namespace {

const char kSortModeKey[] = "recordlist_sort_mode";
enum SortMode { ByDate = 0, ByName = 1 };

}  // namespace

std::vector<UID> RecordingListWidget::sortTakes(const TakeMap& takes, int mode) {
  return TakeOrder().update(takes, mode);
}

std::string RecordingListWidget::takeText(const RecordTrackInfo& take, int column) {
  if (column == 0) return take.take_name;
  const std::time_t created = std::time_t(take.created);
  std::tm local{};
  if (!localtime_r(&created, &local)) return std::string();
  char text[32];
  return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) ? text : std::string();
}

RecordingListWidget::RecordingListWidget(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui_RecordingListWidget>()) {
  ui_->setupUi(this);
  takes_ = takesView();
  sortMode_ = settingsFuture<int>(kSortModeKey, ByDate);
  new UIBindSimpleCombobox(ui_->sort_combo, {}, sortMode_);
  auto order = std::make_shared<TakeOrder>();
  rows_ = functionFuture({takes_, sortMode_}, [takes = takes_, mode = sortMode_, order]() {
    const std::optional<TakesViewChanges> changes = takesViewChanges(takes);
    return order->update(takes.value(), mode.isReady() ? mode.value() : ByDate, changes ? &*changes : nullptr);
  });
  Future_<TakeMap> takes = takes_;
  new UIBindTableView<UID>(ui_->takes_table, rows_, selection_, {"Take", "Date"},
                           [takes](const UID& take, int column) {
                             auto it = takes.value().find(take);
                             return it == takes.value().end() ? std::string() : takeText(it->second, column);
                           });
  ui_->takes_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  ui_->takes_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);

  uiFunc(this, rows_, [this]() {
    const bool none = rows_.value().empty();
    ui_->takes_table->setVisible(!none);
    ui_->empty_label->setVisible(none);
  });
  // The take being recorded keeps its files until it stops: moving or
  // removing them under the recorder would lose what it still writes.
  RecordControl& control = RecordControl::instance();
  Future_<bool> recording = control.recording();
  Future_<UID> recorded = control.take();
  uiFunc(this, {selection_, recording, recorded}, [this, recording, recorded]() {
    const UID* take = selectedTake();
    const bool busy = take && recording.value() && recorded.isReady() && recorded.value() == *take;
    ui_->rename_button->setEnabled(take && !busy);
    ui_->delete_button->setEnabled(take && !busy);
  });
  connect(ui_->rename_button, &QPushButton::clicked, this, &RecordingListWidget::renameClicked);
  connect(ui_->delete_button, &QPushButton::clicked, this, &RecordingListWidget::deleteClicked);
  connect(ui_->takes_table, &QAbstractItemView::activated, this, &RecordingListWidget::rowActivated);
}

RecordingListWidget::~RecordingListWidget() = default;

const UID* RecordingListWidget::selectedTake() const {
  return selection_.isReady() && selection_.value().size() == 1 ? &selection_.value().front() : nullptr;
}

void RecordingListWidget::renameClicked() { askAboutSelectedTake(renameTakeAsked); }

void RecordingListWidget::deleteClicked() { askAboutSelectedTake(deleteTakeAsked); }

void RecordingListWidget::askAboutSelectedTake(bool (*ask)(QWidget*, const UID&)) {
  const UID* selected = selectedTake();
  if (!selected) return;
  // Copied: the selection may change while the dialogs are open.
  const UID take = *selected;
  // A popup does not stay open under a dialog: the dialogs belong to the
  // window it was opened from, and the popup comes back after them. It is
  // hidden here rather than left to close when the dialog takes the focus:
  // that close comes with the window system's focus events, which on a busy
  // machine may arrive only after the dialog has gone, and would then take
  // the popup away for good.
  const bool popup = windowType() == Qt::Popup;
  QWidget* owner = popup && parentWidget() ? parentWidget()->window() : this;
  QPointer<RecordingListWidget> self(this);
  if (popup) hide();
  ask(owner, take);
  if (self && popup) show();
}

void RecordingListWidget::rowActivated(const QModelIndex& index) {
  const std::vector<UID>& rows = rows_.value();
  if (index.row() < 0 || std::size_t(index.row()) >= rows.size()) return;
  const UID take = rows[std::size_t(index.row())];
  if (openTakeForPlayback(take)) emit takeOpened();
}
