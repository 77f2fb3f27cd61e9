#pragma once
// A spin box whose value is a register value but whose text is in the
// operator's unit (milliseconds, dB): the arrows move one register step,
// and a typed value becomes the nearest register value, clamped to the
// range, once Enter is pressed or the focus leaves. Main thread only.

#include <QSpinBox>
#include <functional>
#include <optional>
#include <string>

class SensorUnitSpinBox : public QSpinBox {
  Q_OBJECT

 public:
  using ToText = std::function<std::string(int)>;
  using FromText = std::function<std::optional<int>(const std::string&)>;

  explicit SensorUnitSpinBox(QWidget* parent = nullptr);
  // Shows values through `toText` and reads typed text through `fromText`.
  void setUnits(ToText toText, FromText fromText);

 protected:
  QString textFromValue(int value) const override;
  int valueFromText(const QString& text) const override;
  QValidator::State validate(QString& input, int& pos) const override;

 private:
  ToText toText_;
  FromText fromText_;
};
