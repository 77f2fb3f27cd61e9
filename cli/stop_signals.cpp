/*
 * One handler for SIGINT and SIGTERM records the first signal number in a lock-free atomic. A
 * second signal restores the default action and raises it again. The destructor puts the previous
 * handlers back.
 */
#include "cli/stop_signals.h"

#include <signal.h>

#include <atomic>

namespace {

std::atomic<int> firstSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch a lock-free flag");

struct sigaction previousInt, previousTerm;

void onSignal(int signal) {
  int none = 0;
  // This succeeds only while no signal is recorded, so the first one is kept.
  if (firstSignal.compare_exchange_strong(none, signal)) return;
  // The second one: the default action (the process ends), at once. Both
  // calls are async-signal-safe.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

StopSignals::StopSignals() {
  // Clears any signal an earlier instance recorded.
  firstSignal.store(0);
  struct sigaction action = {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, &previousInt);
  ::sigaction(SIGTERM, &action, &previousTerm);
}

StopSignals::~StopSignals() {
  ::sigaction(SIGINT, &previousInt, nullptr);
  ::sigaction(SIGTERM, &previousTerm, nullptr);
}

int StopSignals::received() const { return firstSignal.load(); }

const char* signalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "a signal";
  }
}
