#pragma once
// UIBindListView<T> and UIBindTableView<T>: a list or table view showing one
// row per key of a rows future, with a selection future (the selected keys,
// in row order) kept in step with the view's selection model both ways.
//
// When the rows change, the selected keys that are still there stay
// selected; if that changes the selection, the selection future follows.

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QListView>
#include <QObject>
#include <QTableView>
#include <algorithm>
#include <utility>
#include <vector>

#include "core/async/future.h"
#include "qt/bind/future_assign.h"
#include "qt/bind/row_model.h"
#include "qt/bind/uifunc.h"

// The key-independent half: selecting rows by number and reading them back.
class UIBindItemViewBase : public QObject {
  Q_OBJECT

 protected:
  UIBindItemViewBase(QAbstractItemView* view, QAbstractItemModel* model);
  // Replaces the view's selection with these rows (whole rows).
  void selectRows(const std::vector<int>& rows);
  // Selected rows in ascending order.
  std::vector<int> selectedRows() const;
  // Called when the operator (not the binding) changes the selection.
  virtual void selectionEdited() = 0;

  QAbstractItemView* view_;
  bool updating_ = false;
};

template <class T, class Model>
class UIBindItemView_ : public UIBindItemViewBase {
 public:
  UIBindItemView_(QAbstractItemView* view, Model* model, Future_<std::vector<T>> rows,
                  Future_<std::vector<T>> selection)
      : UIBindItemViewBase(view, model), model_(model), rows_(std::move(rows)), selection_(std::move(selection)) {
    uiFunc(this, rows_, [this]() {
      updating_ = true;
      model_->setRows(rows_.isReady() ? rows_.value() : std::vector<T>());
      showSelection();
      updating_ = false;
      if (!rows_.isReady()) return;
      const std::vector<T> now = selectedKeys();
      if (selection_.isReady() ? now != selection_.value() : !now.empty()) assignFuture(selection_, now);
    });
    uiFunc(this, selection_, [this]() {
      updating_ = true;
      showSelection();
      updating_ = false;
    });
  }

  Model* model() const { return model_; }

 protected:
  void selectionEdited() override { assignFuture(selection_, selectedKeys()); }

 private:
  void showSelection() {
    std::vector<int> rows;
    if (selection_.isReady()) {
      const std::vector<T>& keys = model_->rows();
      for (const T& k : selection_.value()) {
        auto it = std::find(keys.begin(), keys.end(), k);
        if (it != keys.end()) rows.push_back(static_cast<int>(it - keys.begin()));
      }
    }
    selectRows(rows);
  }
  std::vector<T> selectedKeys() const {
    std::vector<T> keys;
    for (int r : selectedRows()) keys.push_back(model_->rows()[static_cast<std::size_t>(r)]);
    return keys;
  }

  Model* model_;
  Future_<std::vector<T>> rows_;
  Future_<std::vector<T>> selection_;
};

template <class T>
class UIBindListView : public UIBindItemView_<T, ListViewModel<T>> {
 public:
  UIBindListView(QListView* view, Future_<std::vector<T>> rows, Future_<std::vector<T>> selection,
                 typename ListViewModel<T>::TextFunc text)
      : UIBindItemView_<T, ListViewModel<T>>(view, new ListViewModel<T>(std::move(text), view), std::move(rows),
                                             std::move(selection)) {}
};

template <class T>
class UIBindTableView : public UIBindItemView_<T, TableViewModel<T>> {
 public:
  UIBindTableView(QTableView* view, Future_<std::vector<T>> rows, Future_<std::vector<T>> selection,
                  QStringList headers, typename TableViewModel<T>::TextFunc text)
      : UIBindItemView_<T, TableViewModel<T>>(
            view, new TableViewModel<T>(std::move(headers), std::move(text), view), std::move(rows),
            std::move(selection)) {}
};
