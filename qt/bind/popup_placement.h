#pragma once
// Where a popup opened from a button goes: right under the button, its left
// edge on the button's, then moved to stay inside the available area of the
// screen that holds the button: left when it would pass the right edge, and
// above the button when it would pass the bottom (pinned to the bottom when
// it fits on neither side). Main thread.

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// The global top-left corner for a popup of `size` opened from a button
// whose global rectangle is `button`, inside the available area `available`.
QPoint popupPositionBelow(const QRect& button, const QSize& size, const QRect& available);

// The same for `button`, inside the available area of the screen that holds
// the button's centre; only under the button when no screen is known.
QPoint popupPositionBelow(const QWidget* button, const QSize& size);
