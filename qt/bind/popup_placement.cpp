#include "qt/bind/popup_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

// The top-left corner of a popup `size` high under the button, one row
// apart, in global coordinates.
QPoint underButton(const QRect& button) { return QPoint(button.left(), button.top() + button.height() + 1); }

}  // namespace

QPoint popupPositionBelow(const QRect& button, const QSize& size, const QRect& available) {
  QPoint at = underButton(button);
  if (at.x() + size.width() - 1 > available.right()) at.setX(available.right() - size.width() + 1);
  // Wider than the screen: the left edge, where the popup's content starts.
  at.setX(std::max(at.x(), available.left()));
  if (at.y() + size.height() - 1 > available.bottom()) {
    const int above = button.top() - 1 - size.height();
    at.setY(above >= available.top() ? above
                                     : std::max(available.top(), available.bottom() - size.height() + 1));
  }
  return at;
}

QPoint popupPositionBelow(const QWidget* button, const QSize& size) {
  const QRect global(button->mapToGlobal(QPoint(0, 0)), button->size());
  QScreen* screen = QGuiApplication::screenAt(global.center());
  if (!screen) screen = button->screen();
  if (!screen) return underButton(global);
  return popupPositionBelow(global, size, screen->availableGeometry());
}
