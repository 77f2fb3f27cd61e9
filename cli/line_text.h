#pragma once
// Text from outside (take names, paths) inside the one-line outputs of the
// subcommands: a newline or tab in a name must not break a line or a
// tab-separated field that a script reads.

#include <string>

// Backslash escapes: "\\" for a backslash, "\n", "\t" and "\r", and "\xHH"
// for any other control byte; every other byte as it is (UTF-8 stays).
std::string escapedForLine(const std::string& text);
