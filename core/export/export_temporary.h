#pragma once
// The temporary files an export writes before a file gets its final name:
// "." + the name + "." + 16 hex digits, beside the final file. The writing
// process holds an advisory lock (flock) on each while it lives, so a later
// run can tell the temporaries of a run that was killed (nobody holds their
// lock) from those of a run still writing, and removes only the former. Any
// thread.

#include <string>

// Creates a new temporary for `path` (exclusively, never through a link),
// locked for this process; the descriptor, or -1 with errno set. The lock
// goes with the descriptor.
int makeExportTemporary(const std::string& path, std::string& temporary);

// Removes, from `dir` (not below it), the files named like export temporaries
// that no live process holds and that were not touched in the last second
// (one just made may not be locked yet); writes a line for each to the error
// stream. The number removed.
int removeStaleExportTemporaries(const std::string& dir);
