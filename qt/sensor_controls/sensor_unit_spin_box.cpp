#include "qt/sensor_controls/sensor_unit_spin_box.h"

#include <algorithm>
#include <utility>

SensorUnitSpinBox::SensorUnitSpinBox(QWidget* parent) : QSpinBox(parent) {
  // One write when the operator has finished typing, not one per key.
  setKeyboardTracking(false);
  setAlignment(Qt::AlignRight);
}

void SensorUnitSpinBox::setUnits(ToText toText, FromText fromText) {
  toText_ = std::move(toText);
  fromText_ = std::move(fromText);
  // Clears the cached text and size, so both come from the new units.
  setSpecialValueText(QString());
  updateGeometry();
}

QString SensorUnitSpinBox::textFromValue(int value) const {
  return toText_ ? QString::fromStdString(toText_(value)) : QSpinBox::textFromValue(value);
}

int SensorUnitSpinBox::valueFromText(const QString& text) const {
  if (!fromText_) return QSpinBox::valueFromText(text);
  const std::optional<int> v = fromText_(text.toStdString());
  return v ? std::clamp(*v, minimum(), maximum()) : value();
}

QValidator::State SensorUnitSpinBox::validate(QString& input, int& pos) const {
  if (!fromText_) return QSpinBox::validate(input, pos);
  // Out of range is fine: the value is clamped. Half-typed text may go on.
  return fromText_(input.toStdString()) ? QValidator::Acceptable : QValidator::Intermediate;
}
