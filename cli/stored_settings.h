#pragma once
// The settings the program stores that shape what the engine does, applied
// to the command-line tool too, so that a take recorded headless looks like
// one recorded from the program: "pano_blending_enabled" (the stitch's
// calibration and cross-fade). Main thread, before the first stream.

void applyStoredSettings();
