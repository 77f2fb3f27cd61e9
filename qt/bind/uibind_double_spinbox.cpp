#include "qt/bind/uibind_double_spinbox.h"

#include <QDoubleSpinBox>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "qt/bind/future_assign.h"
#include "qt/bind/uifunc.h"

UIBindDoubleSpinBox::UIBindDoubleSpinBox(QDoubleSpinBox* box, Future_<int> value, Callback1<void, int> setter)
    : QObject(box), box_(box), value_(std::move(value)), setter_(std::move(setter)) {
  uiFunc(this, value_, [this]() {
    if (!value_.isReady()) return;
    // Showing a value is not an edit: a box with fewer decimals would
    // otherwise write its rounded value back.
    updating_ = true;
    box_->setValue(value_.value() / 1000.0);
    updating_ = false;
  });
  connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
          &UIBindDoubleSpinBox::spinboxValueChanged);
}

int UIBindDoubleSpinBox::thousandths(double shown, int decimals) {
  // shown * 1000 in floating point turns 0.29 into 289.99999..., which
  // truncates to 289. Count in units of the last shown decimal instead.
  decimals = std::clamp(decimals, 0, 9);
  long long scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const long long units = std::llround(shown * static_cast<double>(scale));
  // Both factors are powers of ten, so this is exact; division truncates.
  const long long t = scale >= 1000 ? units / (scale / 1000) : units * (1000 / scale);
  return static_cast<int>(std::clamp<long long>(t, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void UIBindDoubleSpinBox::spinboxValueChanged(double shown) {
  if (updating_) return;
  const int v = thousandths(shown, box_->decimals());
  if (setter_)
    setter_(v);
  else
    assignFuture(value_, v);
}
