#pragma once
// Lets a thread that hands results to the main thread (file transfers,
// image encodings) cut the main loop's wait for its next step short, so a
// chain of hand-overs does not pay a whole step per link. Loops that do not
// wait here keep their steady pace.

#include <chrono>

// Any thread. Wakes the main loop's current or next waitForMainWake.
void wakeMainLoop();

// Main thread. Returns at `deadline`, or earlier when woken since the last
// return; true when woken.
bool waitForMainWake(std::chrono::steady_clock::time_point deadline);
