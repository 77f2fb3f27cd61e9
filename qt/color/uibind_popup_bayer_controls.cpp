#include "qt/color/uibind_popup_bayer_controls.h"

#include <QAbstractButton>

#include "qt/bind/bind_enabled.h"
#include "qt/bind/popup_placement.h"
#include "qt/color/bayer_control_widget.h"

UIBindPopupBayerControls::UIBindPopupBayerControls(QAbstractButton* button, Future_<bool> isColour)
    : QObject(button), button_(button) {
  // A device that is not (yet) known to be colour leaves the button off.
  button->setEnabled(isColour.isReady() && isColour.value());
  bindEnabled(this, isColour, {button});
  connect(button, &QAbstractButton::clicked, this, &UIBindPopupBayerControls::clicked);
}

void UIBindPopupBayerControls::clicked() {
  delete panel_;
  // A child of the button's window, so it goes with the screen.
  auto* panel = new BayerControlWidget(button_->window());
  panel_ = panel;
  panel->adjustSize();
  panel->move(popupPositionBelow(button_, panel->size()));
  panel->show();
}
