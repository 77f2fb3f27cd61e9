#pragma once
// Combo boxes bound to an int future holding the current index.
//
// UIBindSimpleCombobox has a fixed list of item texts, given at binding time
// (or the items the form put in the box). UIBindSimpleCombobox2 takes its
// items from a future and refills the box in place whenever they change.
//
// Both: at construction the current value (0 when the future is not ready)
// is passed through the int delegates' loading and the result is assigned
// to the value future; afterwards the value selects the item, and the
// operator's choice assigns the value and reaches the int delegates. A value
// without an item (items not there yet) leaves the box alone and is applied
// once the item exists.

#include <QObject>
#include <QStringList>
#include <string>
#include <vector>

#include "core/async/future.h"
#include "qt/settings/delegate.h"

class QComboBox;

class UIBindSimpleComboboxBase : public QObject {
  Q_OBJECT

 protected:
  UIBindSimpleComboboxBase(QComboBox* box, Future_<int> value, Delegates delegates);
  // Loads through the delegates, assigns, and starts following the value.
  void start();
  // Shows the value's item, if there is one.
  void showValue();

  QComboBox* box_;
  Future_<int> value_;
  Delegates delegates_;
  bool updating_ = false;

 private slots:
  void currentIndexChanged(int index);
};

class UIBindSimpleCombobox : public UIBindSimpleComboboxBase {
  Q_OBJECT

 public:
  // Empty `items` keeps the items already in the box.
  UIBindSimpleCombobox(QComboBox* box, const QStringList& items, Future_<int> value, Delegates delegates = {});
};

class UIBindSimpleCombobox2 : public UIBindSimpleComboboxBase {
  Q_OBJECT

 public:
  UIBindSimpleCombobox2(QComboBox* box, Future_<std::vector<std::string>> items, Future_<int> value,
                        Delegates delegates = {});

 private:
  Future_<std::vector<std::string>> items_;
};
