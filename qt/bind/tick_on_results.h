#pragma once
// The window's event loop takes the work that other threads post to the
// main thread (postToMain) as soon as it is posted, not at the main
// window's next step.
//
// While a MainPostDrain lives, a post drains the posted work from the event
// loop. While a TickOnResults lives, a post runs the whole application tick
// instead: a run that passes each frame through several threads and the
// main thread (an export) then keeps its workers busy. Either may live on
// its own; with neither, posted work waits for the next core step. Main
// thread.

class MainPostDrain {
 public:
  MainPostDrain();
  ~MainPostDrain();
  MainPostDrain(const MainPostDrain&) = delete;
  MainPostDrain& operator=(const MainPostDrain&) = delete;
};

class TickOnResults {
 public:
  TickOnResults();
  ~TickOnResults();
  TickOnResults(const TickOnResults&) = delete;
  TickOnResults& operator=(const TickOnResults&) = delete;
};
