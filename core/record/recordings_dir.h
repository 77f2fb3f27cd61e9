#pragma once
// The directory takes are recorded into. Main thread.

#include <string>

// <documents>/Ardix/`name`, the folders the program writes into, following
// the current documents location.
std::string ardixDocumentsFolder(const std::string& name);

// <documents>/Ardix/Recordings until setRecordingsDir fixes another one; the
// default follows the current documents location.
std::string recordingsDir();
// Start-up fixes the directory; an empty path returns to the default.
void setRecordingsDir(const std::string& path);
