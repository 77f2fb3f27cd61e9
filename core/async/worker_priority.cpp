/*
 * Raises the calling thread's nice value, addressing the thread by its kernel id.
 */
#include "core/async/worker_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr int kBelowNormal = 5;
constexpr int kLowestNice = 19;

id_t currentThreadId() { return static_cast<id_t>(syscall(SYS_gettid)); }

}  // namespace

int currentThreadNice() {
  // getpriority may legitimately return -1, so only errno shows a failure, which then reads as 0.
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, currentThreadId());
  return errno == 0 ? nice : 0;
}

bool lowerCurrentThreadPriority() {
  const int target = std::min(kLowestNice, currentThreadNice() + kBelowNormal);
  return setpriority(PRIO_PROCESS, currentThreadId(), target) == 0;
}
