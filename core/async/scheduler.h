#pragma once
// The main-thread scheduler step and the polled set.

#include <thread>

class FutureImpl;

// One scheduler step: due timers, queued activations, polled futures, posted
// assignments. Main thread only; the main window calls it every 30 ms.
void coreTick();

// Appends to the polled set unless present.
void startPolling(FutureImpl* f);
// Removes every occurrence from the polled set.
void stopPolling(FutureImpl* f);
bool isPolling(const FutureImpl* f);

// The first recording wins.
void recordMainThread();
bool isMainThread();
bool mainThreadRecorded();
