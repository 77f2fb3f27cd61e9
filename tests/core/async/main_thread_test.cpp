/*
 * Checks that assertMainThread passes on the thread recorded by recordMainThread and, on any other
 * thread, aborts with a message naming file, line and operation.
 */
#include "core/async/main_thread.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/async/scheduler.h"

namespace {

void checkFromAnotherThread() {
  std::thread other([] { assertMainThread("work", "place.cpp", 7); });
  other.join();
}

TEST(MainThreadCheck, PassesOnTheMainThreadAndAbortsWithThePlaceOnAnother) {
  recordMainThread();
  ASSERT_TRUE(isMainThread());
  assertMainThread("work", "place.cpp", 7);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(checkFromAnotherThread(), "place.cpp:7: work: called off the main thread");
}

}  // namespace
