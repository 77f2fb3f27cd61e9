/*
 * RowModel_ holds the key vector and answers row counts and index lookups for either Qt base
 * class. ListViewModel and TableViewModel add the display text by calling the owner's function on
 * the key, for the display role only. setRows compares keys: equal keys emit dataChanged over the
 * whole grid, so views redraw their text without a reset, and any other keys reset the model.
 */
#pragma once
// Qt item models with one row per key (a take's UID, say). The owner gives
// the per-row text function; the models hold only the keys.

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <string>
#include <utility>
#include <vector>

template <class T, class Base>
class RowModel_ : public Base {
 public:
  explicit RowModel_(QObject* parent) : Base(parent) {}

  const std::vector<T>& rows() const { return rows_; }

  // The same keys again only refresh the texts (they may have changed), so
  // the view keeps its selection and scroll position.
  void setRows(const std::vector<T>& rows) {
    if (rows == rows_) {
      // An empty model has no valid index range to report.
      if (!rows_.empty())
        emit this->dataChanged(this->index(0, 0), this->index(rowCount() - 1, columns() - 1));
      return;
    }
    // Any change of keys is one full reset rather than row inserts or removals.
    this->beginResetModel();
    rows_ = rows;
    this->endResetModel();
  }

  // The models are flat, so a valid parent has no rows.
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }

 protected:
  // The cast reaches columnCount through QAbstractItemModel, where it is public, and the call
  // still dispatches virtually: one column for a list model, and the header count for a table
  // model.
  int columns() const { return static_cast<const QAbstractItemModel*>(this)->columnCount(QModelIndex()); }
  const T* rowAt(const QModelIndex& index) const {
    // An invalid or out-of-range index gives null, for example a stale index after setRows shrank
    // the list, so data() answers with an empty QVariant.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return nullptr;
    return &rows_[static_cast<std::size_t>(index.row())];
  }

 private:
  std::vector<T> rows_;
};

template <class T>
class ListViewModel : public RowModel_<T, QAbstractListModel> {
 public:
  using TextFunc = std::function<std::string(const T&)>;
  ListViewModel(TextFunc text, QObject* parent) : RowModel_<T, QAbstractListModel>(parent), text_(std::move(text)) {}

  QVariant data(const QModelIndex& index, int role) const override {
    const T* row = this->rowAt(index);
    // Other roles, or a missing text function, give an empty QVariant.
    if (!row || role != Qt::DisplayRole || !text_) return QVariant();
    return QString::fromStdString(text_(*row));
  }

 private:
  TextFunc text_;
};

template <class T>
class TableViewModel : public RowModel_<T, QAbstractTableModel> {
 public:
  using TextFunc = std::function<std::string(const T&, int column)>;
  TableViewModel(QStringList headers, TextFunc text, QObject* parent)
      : RowModel_<T, QAbstractTableModel>(parent), headers_(std::move(headers)), text_(std::move(text)) {}

  int columnCount(const QModelIndex& parent = QModelIndex()) const override {
    // The column count comes from the headers, so the text function sees columns 0 to
    // headers.size() - 1.
    return parent.isValid() ? 0 : headers_.size();
  }
  QVariant data(const QModelIndex& index, int role) const override {
    const T* row = this->rowAt(index);
    if (!row || role != Qt::DisplayRole || !text_) return QVariant();
    return QString::fromStdString(text_(*row, index.column()));
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    // Horizontal labels come from `headers`; vertical sections and other roles fall back to the
    // base class default.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers_.size())
      return headers_[section];
    return QAbstractTableModel::headerData(section, orientation, role);
  }

 private:
  QStringList headers_;
  TextFunc text_;
};
