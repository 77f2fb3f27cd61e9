/*
 * Wires a view to its model and turns row numbers into selections and back for the templated view
 * bindings. Selection changes reach selectionEdited unless updating_ is set.
 */
#include "qt/bind/uibind_item_view.h"

#include <QItemSelection>

UIBindItemViewBase::UIBindItemViewBase(QAbstractItemView* view, QAbstractItemModel* model)
    : QObject(view), view_(view) {
  view->setModel(model);
  // setModel gives the view a new selection model: connect to that one.
  connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this]() {
    if (!updating_) selectionEdited();
  });
}

void UIBindItemViewBase::selectRows(const std::vector<int>& rows) {
  QAbstractItemModel* model = view_->model();
  QItemSelection selection;
  // Column 0 marks the row, and the Rows flag widens each selection to the whole row.
  for (int r : rows) selection.select(model->index(r, 0), model->index(r, 0));
  view_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  if (!rows.empty())
    view_->selectionModel()->setCurrentIndex(model->index(rows.front(), 0), QItemSelectionModel::NoUpdate);
}

std::vector<int> UIBindItemViewBase::selectedRows() const {
  std::vector<int> rows;
  // selectedIndexes gives one index per selected cell, so a table row appears once per column.
  // Sorting and unique leave each row once.
  for (const QModelIndex& i : view_->selectionModel()->selectedIndexes()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}
