#pragma once
// Lets a thread that hands results to the main thread (file transfers,
// image encodings) cut the main loop's wait for its next step short, so a
// chain of hand-overs does not pay a whole step per link. Loops that neither
// wait here nor listen keep their steady pace.

#include <chrono>
#include <functional>

// Any thread. Wakes the main loop's current or next waitForMainWake, or
// calls the listener (on this thread) when the loop was not woken yet.
void wakeMainLoop();

// Main thread. Returns at `deadline`, or earlier when woken since the last
// return; true when woken.
bool waitForMainWake(std::chrono::steady_clock::time_point deadline);

// For a loop that cannot wait here (the window's event loop): `listener`
// runs at the first wake after each takeMainWake, on the waking thread, and
// must only post work to the main thread. An empty function stops it; once
// this returns, the old listener is not running and will not run again.
// Main thread.
void setMainWakeListener(std::function<void()> listener);
// Main thread: clears the wake, so that the next one calls the listener
// again; true when there was one.
bool takeMainWake();
