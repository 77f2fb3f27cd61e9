#pragma once
// While one lives, the application tick also runs as soon as a worker hands
// a result over (wakeMainLoop), not only at the main window's next step: a
// run that passes each frame through several threads and the main thread
// (an export) then keeps its workers busy. Only one at a time. Main thread.

class TickOnResults {
 public:
  TickOnResults();
  ~TickOnResults();
  TickOnResults(const TickOnResults&) = delete;
  TickOnResults& operator=(const TickOnResults&) = delete;
};
