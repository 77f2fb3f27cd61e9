#include "qt/color/uibind_popup_bayer_controls.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>

#include "qt/bind/bind_enabled.h"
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
  QPoint at = button_->mapToGlobal(QPoint(0, button_->height() + 1));
  QScreen* screen = QGuiApplication::screenAt(button_->mapToGlobal(button_->rect().center()));
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) {
    const int right = screen->availableGeometry().right();
    if (at.x() + panel->width() - 1 > right) at.setX(right - panel->width() + 1);
  }
  panel->move(at);
  panel->show();
}
