#pragma once
// Ctrl-C and SIGTERM (what `timeout` and service managers send) during a
// long subcommand: the first asks it to stop cleanly (it finishes what is
// under way, such as pending pixel writes, and reports as usual); a second
// ends the process at once. The handler only sets a flag that the tick loop
// reads. Main thread; one instance at a time.

class StopSignals {
 public:
  // Installs the handlers for SIGINT and SIGTERM.
  StopSignals();
  // Puts the previous handlers back.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The first signal's number, 0 before one arrived.
  int received() const;
  bool requested() const { return received() != 0; }
};

// "SIGINT", "SIGTERM" or the number.
const char* signalName(int signal);
