#pragma once
// The one way back to the main thread: any thread posts a function, and the
// main loop runs it at once. Posting wakes whichever loop the program has:
// the command-line tool's tick loop waits here (waitForMainWake), the
// window's event loop listens (setMainWakeListener), and every core step
// drains what is still posted as well, so work posted where nobody waits
// runs at the next step at the latest.

#include <chrono>
#include <functional>

// Any thread. Queues `work` for the main thread, in posting order, and
// wakes the main loop's current or next waitForMainWake, or calls the
// listener (on this thread) when the loop was not woken yet. A post from
// the main thread is queued too: it runs outside whatever pass posted it.
void postToMain(std::function<void()> work);

// Main thread. Runs the work posted before the call, in posting order; work
// posted while it runs waits for the next drain (its post wakes the loop
// again). Returns how many ran. An exception from one leaves the rest
// queued.
int drainMainPosts();
// The same, but once `until` has passed (looked at after each piece of
// work) the rest waits, and the loop is woken again for it: a burst of
// results then runs in shares, with the window's own events in between.
int drainMainPosts(std::chrono::steady_clock::time_point until);
// The share of one drain of the window's loop or of a core step, and that
// drain.
inline constexpr std::chrono::milliseconds kMainDrainShare{4};
int drainMainShare();

// Main thread. Returns at `deadline`, or earlier when woken since the last
// return; true when woken.
bool waitForMainWake(std::chrono::steady_clock::time_point deadline);

// For a loop that cannot wait here (the window's event loop): `listener`
// runs at the first wake after each takeMainWake, on the waking thread, and
// must only post an event to the main thread that drains. An empty function
// stops it; once this returns, the old listener is not running and will not
// run again. Main thread.
void setMainWakeListener(std::function<void()> listener);
// Main thread: clears the wake, so that the next one calls the listener
// again; true when there was one.
bool takeMainWake();
