#pragma once
// What the operator does to a take from the recording list: rename and
// delete (with their message boxes) and open it in a playback screen. Main
// thread, from the event loop (the boxes run modal loops).

#include "core/async/uid.h"

class QWidget;

// Asks for a new name (warning first when another take has it); false when
// the operator cancelled or the rename failed (shown in a "Take rename"
// box).
bool renameTakeAsked(QWidget* parent, const UID& take);
// Asks for confirmation; false when the operator said no or the delete
// failed (shown in a "Take delete" box).
bool deleteTakeAsked(QWidget* parent, const UID& take);

// Stores the take in "playback_recording" and switches to the first playback
// screen that accepts one of its track types (the choices go to the error
// stream). False when no screen can play it.
bool openTakeForPlayback(const UID& take);
