#pragma once
// Checks of the main-thread rule. A class whose header says it is used on
// the main thread only states it with LUMARO_ASSERT_MAIN_THREAD() where it
// is entered. Debug, sanitizer and test builds (LUMARO_CHECK_MAIN_THREAD)
// abort with the place when another thread gets there; other builds compile
// the check away.
//
// Nothing is checked until a main thread is recorded (recordMainThread, or
// the first scheduler step): a program or test that never records one has no
// main thread to break the rule against.

// Aborts with `function`, `file` and `line` when a main thread is recorded
// and the calling thread is another one.
void assertMainThread(const char* function, const char* file, int line);

#if defined(LUMARO_CHECK_MAIN_THREAD)
#define LUMARO_ASSERT_MAIN_THREAD() assertMainThread(__func__, __FILE__, __LINE__)
#else
#define LUMARO_ASSERT_MAIN_THREAD() static_cast<void>(0)
#endif
