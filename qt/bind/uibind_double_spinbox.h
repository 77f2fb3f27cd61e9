#pragma once
// UIBindDoubleSpinBox: a double spin box showing an int future of
// thousandths (1250 shows as 1.25). The operator's value times 1000, exact
// to the box's decimals and truncated toward zero, goes to the setter.

#include <QObject>

#include "core/async/dispatch.h"
#include "core/async/future.h"

class QDoubleSpinBox;

class UIBindDoubleSpinBox : public QObject {
  Q_OBJECT

 public:
  // Without a setter, changes are assigned to `value`.
  UIBindDoubleSpinBox(QDoubleSpinBox* box, Future_<int> value, Callback1<void, int> setter = {});

  // The shown value `shown` of a box with `decimals` decimals in thousandths.
  static int thousandths(double shown, int decimals);

 private slots:
  void spinboxValueChanged(double shown);

 private:
  QDoubleSpinBox* box_;
  Future_<int> value_;
  Callback1<void, int> setter_;
  bool updating_ = false;
};
