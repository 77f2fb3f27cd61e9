#pragma once
// The directory exports go to unless the operator picks another one.
// Main thread.

#include <string>

// <documents>/Ardix/Exports until setExportsDir fixes another one; the
// default follows the current documents location.
std::string exportsDir();
// Start-up fixes the directory; an empty path returns to the default.
void setExportsDir(const std::string& path);
