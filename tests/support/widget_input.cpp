/*
 * Sends a mouse move synchronously, its global position mapped from widget coordinates.
 */
#include "tests/support/widget_input.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

void sendMouseMove(QWidget* widget, QPoint pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  // NoButton as the event's button, since a move changes none.
  QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, buttons, modifiers);
  QApplication::sendEvent(widget, &move);
}
