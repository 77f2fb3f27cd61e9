#pragma once
// UIBindBoolCheckBox: a check box bound to a bool future. The future sets the
// checked state; each click assigns the new state and passes it to the bool
// delegates (a change from code does not reach the delegates).

#include <QObject>

#include "core/async/future.h"
#include "qt/settings/delegate.h"

class QCheckBox;

class UIBindBoolCheckBox : public QObject {
  Q_OBJECT

 public:
  // `enabled` may be empty (the box keeps its state).
  UIBindBoolCheckBox(QCheckBox* box, Future_<bool> value, Future_<bool> enabled = {}, Delegates delegates = {});

 private slots:
  void clicked();

 private:
  QCheckBox* box_;
  Future_<bool> value_;
  Delegates delegates_;
};
