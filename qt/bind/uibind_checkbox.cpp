/*
 * Binds a check box both ways: a uiFunc callback pushes the future's value into the box, and the
 * box's clicked signal posts the new state to the future and passes it to the bool delegates.
 */
#include "qt/bind/uibind_checkbox.h"

#include <QCheckBox>
#include <utility>

#include "qt/bind/bind_enabled.h"
#include "qt/bind/delegates.h"
#include "qt/bind/future_assign.h"
#include "qt/bind/uifunc.h"

UIBindBoolCheckBox::UIBindBoolCheckBox(QCheckBox* box, Future_<bool> value, Future_<bool> enabled,
                                       Delegates delegates)
    : QObject(box), box_(box), value_(std::move(value)), delegates_(std::move(delegates)) {
  uiFunc(this, value_, [this]() {
    // setChecked emits no clicked(), so code changes never loop back.
    if (value_.isReady() && box_->isChecked() != value_.value()) box_->setChecked(value_.value());
  });
  bindEnabled(this, enabled, {box});
  connect(box, &QCheckBox::clicked, this, &UIBindBoolCheckBox::clicked);
}

void UIBindBoolCheckBox::clicked() {
  // clicked is emitted after the toggle, so isChecked already gives the new state.
  const bool checked = box_->isChecked();
  assignFuture(value_, checked);
  notifyDelegates(delegates_, checked);
}
