/*
 * Each macro wraps one Clang capability attribute through LUMARO_TSA; Mutex, MutexLocker and the
 * LUMARO_GUARDED_BY fields of this tree use them to state which lock guards what.
 */
#pragma once
// Clang's thread-safety attributes, so that the compiler checks which lock
// guards what (-Wthread-safety). Other compilers see nothing.

#if defined(__clang__)
#define LUMARO_TSA(x) __attribute__((x))
#else
#define LUMARO_TSA(x)
#endif

#define LUMARO_CAPABILITY(x) LUMARO_TSA(capability(x))
#define LUMARO_SCOPED_CAPABILITY LUMARO_TSA(scoped_lockable)
#define LUMARO_GUARDED_BY(x) LUMARO_TSA(guarded_by(x))
#define LUMARO_PT_GUARDED_BY(x) LUMARO_TSA(pt_guarded_by(x))
#define LUMARO_REQUIRES(...) LUMARO_TSA(requires_capability(__VA_ARGS__))
#define LUMARO_EXCLUDES(...) LUMARO_TSA(locks_excluded(__VA_ARGS__))
#define LUMARO_ACQUIRE(...) LUMARO_TSA(acquire_capability(__VA_ARGS__))
#define LUMARO_RELEASE(...) LUMARO_TSA(release_capability(__VA_ARGS__))
#define LUMARO_TRY_ACQUIRE(...) LUMARO_TSA(try_acquire_capability(__VA_ARGS__))
#define LUMARO_RETURN_CAPABILITY(x) LUMARO_TSA(lock_returned(x))
// Turns the analysis off for one function, as ConditionVariable's predicate waits need, since they
// release and retake the lock unseen.
#define LUMARO_NO_THREAD_SAFETY_ANALYSIS LUMARO_TSA(no_thread_safety_analysis)
