#pragma once
// Names the calling thread as top -H, perf and /proc/<pid>/task/*/comm show
// it, so the live path's threads can be told apart when measuring. Linux
// keeps the first 15 characters.

void nameCurrentThread(const char* name);
