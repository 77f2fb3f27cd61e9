#pragma once
// UIBindLineEdit: a line edit bound to a text future (UTF-8). The future sets
// the text, except while the binding handles the user's own edit: the echo of
// an edit never rewrites the text, so the cursor stays where the user types.
// Each edit reaches the string delegates.

#include <QObject>
#include <QString>

#include "core/async/future.h"
#include "qt/settings/delegate.h"

class QLineEdit;

class UIBindLineEdit : public QObject {
  Q_OBJECT

 public:
  // `enabled` may be empty.
  UIBindLineEdit(QLineEdit* edit, Future_<std::string> value, Future_<bool> enabled = {}, Delegates delegates = {});

 private slots:
  void textChanged(QString text);

 private:
  QLineEdit* edit_;
  Future_<std::string> value_;
  Delegates delegates_;
  bool busy_ = false;      // handling the user's edit
  bool applying_ = false;  // writing the future's text into the widget
};
