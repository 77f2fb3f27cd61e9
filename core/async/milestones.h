#pragma once
// Start-up milestones: the first time each named step of bringing up the
// picture happens (window shown, camera opened, first frame, first picture
// painted), and when, counted from the start of the process. The program
// writes each as one line "startup: <ms> ms, processor <ms> ms: <name>" on
// the error stream (the processor time the whole process has used so far
// tells waiting from working, also on a busy machine), so where start-up
// spends its time can be read off any run; other programs only record them.
//
// Threads: any. The milestone table has its own lock.

#include <cstdint>
#include <string>
#include <vector>

// Records `name` the first time it is passed (later calls do nothing) and
// writes its line when lines are on. `name` must be a string literal.
void markMilestone(const char* name);

// Milliseconds since the process started (resolution of the kernel's process
// clock, 10 ms on most systems, refined by a steady clock from the first
// use on).
double millisSinceProcessStart();

// Processor time the process has used, all threads, in milliseconds.
double processorMillis();

// Switches the lines on (off by default).
void writeMilestoneLines(bool on);

struct Milestone {
  std::string name;
  double millis;     // since the process started
  double processor;  // processorMillis() then
};
// The milestones passed so far, in order.
std::vector<Milestone> milestones();
// Forgets them, so they are marked again (tests).
void resetMilestones();
