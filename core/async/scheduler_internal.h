#pragma once
// Scheduler hooks that FutureImpl needs; not for use outside core/async.

class FutureImpl;

struct SchedulerAccess {
  static void enqueue(FutureImpl* f);
  static void unqueue(FutureImpl* f);
  // Called by a dying future: leave the activation queue and the polled set.
  static void forget(FutureImpl* f);
};
