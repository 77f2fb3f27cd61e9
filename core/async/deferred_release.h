#pragma once
// Dropping a future's handle from inside that future's own notification
// pass would destroy it mid-pass: such handles wait here until the pass is
// over. Main thread only.

#include "core/async/future.h"

// Keeps `handle` until the next releaseDeferred.
void deferRelease(FutureHandle handle);

// Drops the handles kept, and those deferred while they go (dropping one
// may drop a device and, with it, further handles). Runs in the
// application tick, after the device service.
void releaseDeferred();
