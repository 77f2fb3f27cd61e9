#pragma once
// Where a popup opened from a button goes: right under the button, moved
// left when it would pass the right edge of the available area of the
// screen that holds the button.

#include <QPoint>
#include <QSize>

class QWidget;

// The global top-left corner for a popup of `size` opened from `button`.
QPoint popupPositionBelow(const QWidget* button, const QSize& size);
