#pragma once
// lumaro-cli stream PATH --stitched: the camera's image stream (stitched
// panoramas) instead of the raw frames. Main thread only.

#include <string>

// Counts the panoramas for `seconds`, prints the header of the last one
// (it carries the raw frame's source, stream, timestamp and index) and the
// stream summary line; returns the exit status.
int runStitchedStream(const std::string& path, double seconds);
