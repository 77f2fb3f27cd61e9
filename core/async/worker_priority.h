#pragma once
// Scheduling of worker threads that must not compete with USB reception and
// the UI.

// Lowers the calling thread's priority below normal: its nice value goes up
// by five (Linux keeps a nice value per thread, and raising it needs no
// privilege). Returns whether it succeeded; a failure only costs
// responsiveness, so callers carry on either way.
bool lowerCurrentThreadPriority();

// The calling thread's nice value.
int currentThreadNice();
