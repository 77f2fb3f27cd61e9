/*
 * Binds a line edit to a text future. The future's text is written into the edit, and each edit is
 * assigned to the future and sent to the delegates. The busy_ and applying_ flags keep the two
 * directions from feeding each other.
 */
#include "qt/bind/uibind_line_edit.h"

#include <QLineEdit>
#include <utility>

#include "qt/bind/bind_enabled.h"
#include "qt/bind/delegates.h"
#include "qt/bind/future_assign.h"
#include "qt/bind/uifunc.h"

UIBindLineEdit::UIBindLineEdit(QLineEdit* edit, Future_<std::string> value, Future_<bool> enabled,
                               Delegates delegates)
    : QObject(edit), edit_(edit), value_(std::move(value)), delegates_(std::move(delegates)) {
  uiFunc(this, value_, [this]() {
    if (busy_ || !value_.isReady()) return;
    const QString text = QString::fromStdString(value_.value());
    // setText moves the cursor to the end: only when the text really differs.
    if (edit_->text() == text) return;
    // applying_ keeps textChanged from assigning the same text back.
    applying_ = true;
    edit_->setText(text);
    applying_ = false;
  });
  bindEnabled(this, enabled, {edit});
  connect(edit, &QLineEdit::textChanged, this, &UIBindLineEdit::textChanged);
}

void UIBindLineEdit::textChanged(QString text) {
  if (applying_) return;
  busy_ = true;
  const std::string utf8 = text.toStdString();
  assignFuture(value_, utf8);
  notifyDelegates(delegates_, utf8);
  busy_ = false;
}
