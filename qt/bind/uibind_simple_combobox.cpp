/*
 * Binds combo boxes to an int index future. The constructors fill the box under updating_ and then
 * call start. start loads the value through the delegates, assigns it, and follows the value with
 * showValue. It connects the box only after that, so setup never counts as the operator's choice.
 */
#include "qt/bind/uibind_simple_combobox.h"

#include <QComboBox>
#include <utility>

#include "qt/bind/combo_fill.h"
#include "qt/bind/delegates.h"
#include "qt/bind/future_assign.h"
#include "qt/bind/uifunc.h"

UIBindSimpleComboboxBase::UIBindSimpleComboboxBase(QComboBox* box, Future_<int> value, Delegates delegates)
    : QObject(box), box_(box), value_(std::move(value)), delegates_(std::move(delegates)) {}

void UIBindSimpleComboboxBase::start() {
  int v = value_.isReady() ? value_.value() : 0;
  loadDelegates(delegates_, &v);
  assignFuture(value_, v);
  uiFunc(this, value_, [this]() { showValue(); });
  connect(box_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          &UIBindSimpleComboboxBase::currentIndexChanged);
}

void UIBindSimpleComboboxBase::showValue() {
  if (!value_.isReady()) return;
  const int v = value_.value();
  // An out-of-range value waits until a refill adds its item, and an index that is already current
  // is not set again.
  if (v < 0 || v >= box_->count() || v == box_->currentIndex()) return;
  updating_ = true;
  box_->setCurrentIndex(v);
  updating_ = false;
}

void UIBindSimpleComboboxBase::currentIndexChanged(int index) {
  // A box emptied by a refill reports index -1, which is not a choice.
  if (updating_ || index < 0) return;
  assignFuture(value_, index);
  notifyDelegates(delegates_, index);
}

UIBindSimpleCombobox::UIBindSimpleCombobox(QComboBox* box, const QStringList& items, Future_<int> value,
                                           Delegates delegates)
    : UIBindSimpleComboboxBase(box, std::move(value), std::move(delegates)) {
  if (!items.isEmpty()) {
    updating_ = true;
    fillComboBox(box, items);
    updating_ = false;
  }
  start();
}

UIBindSimpleCombobox2::UIBindSimpleCombobox2(QComboBox* box, Future_<std::vector<std::string>> items,
                                             Future_<int> value, Delegates delegates)
    : UIBindSimpleComboboxBase(box, std::move(value), std::move(delegates)), items_(std::move(items)) {
  // Registered before start, so the items are in the box when the value is first shown. After each
  // refill, showValue applies a value that was waiting.
  uiFunc(this, items_, [this]() {
    if (!items_.isReady()) return;
    QStringList labels;
    for (const std::string& s : items_.value()) labels << QString::fromStdString(s);
    updating_ = true;
    fillComboBox(box_, labels);
    updating_ = false;
    showValue();
  });
  start();
}
