#pragma once
// The display's colour settings as they are stored, for work that follows
// the display without showing it (exports in colour as displayed). Main
// thread.

#include "core/color/color_params.h"

// The seven settings' values; a key that is absent reads as its default.
ColorParams storedColorParams();
