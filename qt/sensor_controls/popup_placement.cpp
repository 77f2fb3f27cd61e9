/*
 * Places a popup one pixel under its button, in global coordinates, shifting it left so that it
 * ends at the right edge of the screen's available area.
 */
#include "qt/sensor_controls/popup_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QPoint popupPositionBelow(const QWidget* button, const QSize& size) {
  QPoint pos = button->mapToGlobal(QPoint(0, button->height() + 1));
  QScreen* screen = QGuiApplication::screenAt(button->mapToGlobal(button->rect().center()));
  if (!screen) screen = button->screen();
  if (!screen) return pos;
  const QRect available = screen->availableGeometry();
  // Example: with a right edge of 1919, x 1800 and width 200, the popup's last column would be
  // 1999, so x becomes 1720. Only the right edge is corrected.
  if (pos.x() + size.width() - 1 > available.right()) pos.setX(available.right() - size.width() + 1);
  return pos;
}
