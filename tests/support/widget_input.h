#pragma once
// Synthetic input delivered straight to a widget, at once, whatever else is
// on the X display. QTest's presses, releases, clicks and keys already work
// this way; QTest::mouseMove on a QWidget does not (Qt 5 moves the X
// server's pointer, so the move arrives later, or not at all when the
// pointer already sits there, or at another test program's window lying on
// top at that spot). Use these for moves and drags.

#include <QPoint>
#include <Qt>

class QWidget;

// A mouse move to `pos` (widget coordinates) with `buttons` held.
void sendMouseMove(QWidget* widget, QPoint pos, Qt::MouseButtons buttons = Qt::NoButton,
                   Qt::KeyboardModifiers modifiers = Qt::NoModifier);
