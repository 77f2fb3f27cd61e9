/*
 * Entry for tests without Qt widgets: log handler, GoogleTest, main thread, fresh HOME per test.
 */
#include <gtest/gtest.h>

#include "core/async/log.h"
#include "core/async/scheduler.h"
#include "tests/support/temp_home.h"

int main(int argc, char** argv) {
  installLogHandler();
  ::testing::InitGoogleTest(&argc, argv);
  recordMainThread();
  installTempHomeListener();
  return RUN_ALL_TESTS();
}
