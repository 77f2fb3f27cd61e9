#pragma once
// The application's periodic step: coreTick followed by the services that
// other subsystems join (device service, driver poll, file I/O delivery).
// The main window runs it every 30 ms; the command-line tool and tests run
// the same step in their own loops.

#include <functional>

enum class TickStage {
  DeviceService = 2,  // open devices, then deferred handle releases
  DriverPoll = 3,     // every registered driver
  FileDelivery = 4,   // retries of file work that had to wait (row backlog, database finish)
  MemoryTrim = 5,     // pooled memory nobody needed lately goes back to the system
};

// Registers a service run after coreTick in stage order (equal stages in
// registration order). Usually called from static registration objects.
void addTickHook(TickStage stage, std::function<void()> hook);

// coreTick, then every hook. Main thread only.
void runMainTick();

struct TickHookRegistration {
  TickHookRegistration(TickStage stage, std::function<void()> hook) { addTickHook(stage, std::move(hook)); }
};
