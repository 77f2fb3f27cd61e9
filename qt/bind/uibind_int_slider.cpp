/*
 * Binds a label, an optional spin box and an optional slider to value and range futures. refresh
 * runs now and on any change of the three futures. It sets the ranges and values under updating_,
 * notifies the delegates when the value differs from lastSeen_, and feeds a clamped value back.
 * User changes from either widget go through userChanged, which assigns the value and mirrors it
 * into the other widget.
 */
#include "qt/bind/uibind_int_slider.h"

#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <utility>

#include "qt/bind/bind_enabled.h"
#include "qt/bind/delegates.h"
#include "qt/bind/future_assign.h"
#include "qt/bind/uifunc.h"

namespace {
// Picks the binding's parent: the label first, then the spin box, then the slider.
QObject* firstOf(QObject* a, QObject* b, QObject* c) { return a ? a : b ? b : c; }
int orZero(const Future_<int>& f) { return f.isReady() ? f.value() : 0; }
}  // namespace

UIBindIntSlider::UIBindIntSlider(QLabel* label, QSpinBox* spinBox, QSlider* slider, Future_<bool> enabled,
                                 Future_<int> minimum, Future_<int> maximum, Future_<int> value, Delegates delegates)
    : QObject(firstOf(label, spinBox, slider)),
      spinBox_(spinBox),
      slider_(slider),
      minimum_(std::move(minimum)),
      maximum_(std::move(maximum)),
      value_(std::move(value)),
      delegates_(std::move(delegates)) {
  bindEnabled(this, enabled, {label, spinBox, slider});
  // The value at binding time is where we start, not a change.
  if (value_.isReady()) lastSeen_ = value_.value();
  uiFunc(this, {minimum_, maximum_, value_}, [this]() { refresh(); });
  if (spinBox)
    connect(spinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &UIBindIntSlider::spinboxValueChanged);
  if (slider) connect(slider, &QSlider::valueChanged, this, &UIBindIntSlider::sliderValueChanged);
}

void UIBindIntSlider::refresh() {
  const int lo = orZero(minimum_);
  const int hi = orZero(maximum_);
  updating_ = true;
  if (spinBox_) spinBox_->setRange(lo, hi);
  if (slider_) slider_->setRange(lo, hi);
  if (value_.isReady()) {
    if (spinBox_) spinBox_->setValue(value_.value());
    if (slider_) slider_->setValue(value_.value());
  }
  updating_ = false;
  if (!value_.isReady()) return;

  const int v = value_.value();
  // The delegates hear only a value that differs from the last one passed, so a repeated value, or
  // a refresh caused only by a range change, is silent.
  if (!lastSeen_ || *lastSeen_ != v) {
    lastSeen_ = v;
    notifyDelegates(delegates_, v);
  }
  // A value outside a real range: let the clamped one flow back.
  if (minimum_.isReady() && maximum_.isReady()) {
    // The slider's value wins over the spin box's. For example, with range 0..10 and value 15 the
    // widgets show 10, and 10 is assigned back.
    const int shown = slider_ ? slider_->value() : spinBox_ ? spinBox_->value() : v;
    if (shown != v) assignFuture(value_, shown);
  }
}

void UIBindIntSlider::spinboxValueChanged(int new_value) { userChanged(new_value); }

void UIBindIntSlider::sliderValueChanged(int new_value) { userChanged(new_value); }

void UIBindIntSlider::userChanged(int new_value) {
  // Ignores the echoes of refresh and of the mirroring below.
  if (updating_) return;
  assignFuture(value_, new_value);
  // The other widget shows the value even when the future did not take it.
  updating_ = true;
  if (spinBox_ && spinBox_->value() != new_value) spinBox_->setValue(new_value);
  if (slider_ && slider_->value() != new_value) slider_->setValue(new_value);
  updating_ = false;
}
