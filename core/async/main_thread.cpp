#include "core/async/main_thread.h"

#include <cstdio>
#include <cstdlib>

#include "core/async/scheduler.h"

void assertMainThread(const char* function, const char* file, int line) {
  if (!mainThreadRecorded() || isMainThread()) return;
  // Straight to the error stream: the process ends here.
  std::fprintf(stderr, "%s:%d: %s: called off the main thread\n", file, line, function);
  std::fflush(stderr);
  std::abort();
}
