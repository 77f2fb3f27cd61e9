#pragma once
// Where takes are recorded and frames exported: below the user's documents
// folder. Neither folder is created here; the Parts that write into them do.

#include <string>

// Fixes both folders from the documents location (start-up).
void setAppDirectories();
// <documents>/Ardix/Recordings. Before setAppDirectories (tools, tests) the
// folder follows the current documents location.
std::string recordingsDirectory();
// <documents>/Ardix/Exports, likewise.
std::string exportsDirectory();
