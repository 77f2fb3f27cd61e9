#pragma once
// Runs the due callback timers; called by coreTick only.
void runDueTimers();
