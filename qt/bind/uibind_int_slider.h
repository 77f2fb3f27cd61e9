#pragma once
// UIBindIntSlider: a label with an optional spin box and an optional slider,
// bound to an int value with a range. The value sets both widgets; a user
// change of either assigns the value and shows it in the other. Every change
// of the value future (user changes included) reaches the int delegates once.
//
// While a range future is not ready its end is 0. Once both range ends are
// ready, a value the widgets had to clamp flows back into the value future.

#include <QObject>
#include <QPointer>
#include <optional>

#include "core/async/future.h"
#include "qt/settings/delegate.h"

class QLabel;
class QSlider;
class QSpinBox;

class UIBindIntSlider : public QObject {
  Q_OBJECT

 public:
  // A child of the first non-null widget. `enabled` may be empty.
  UIBindIntSlider(QLabel* label, QSpinBox* spinBox, QSlider* slider, Future_<bool> enabled, Future_<int> minimum,
                  Future_<int> maximum, Future_<int> value, Delegates delegates = {});

 private slots:
  void spinboxValueChanged(int new_value);
  void sliderValueChanged(int new_value);

 private:
  void refresh();
  void userChanged(int new_value);

  QPointer<QSpinBox> spinBox_;
  QPointer<QSlider> slider_;
  Future_<int> minimum_;
  Future_<int> maximum_;
  Future_<int> value_;
  Delegates delegates_;
  bool updating_ = false;          // the binding itself is moving the widgets
  std::optional<int> lastSeen_;    // the value last passed to the delegates
};
