#pragma once
// Snapshots of the live picture: the raw stitched mosaic as PNG and, for a
// colour camera, the colour picture as the display shows it, written into
// one folder under names made of the camera's serial number and the time.
// Either every file of a snapshot is saved, or none is.

#include <cstdint>
#include <string>
#include <vector>

#include "core/color/color_params.h"
#include "core/image/image.h"

// <documents>/Ardix/Snapshots (follows the documents location). Main thread.
std::string snapshotsDir();

// "<serial>_<YYYYMMDD>-<HHMMSS>-<mmm>" in local time; characters other than
// letters, digits, "-" and "_" in the serial become "_", and an empty serial
// reads "camera".
std::string snapshotBaseName(const std::string& serial, std::uint64_t micros);

struct SnapshotRequest {
  std::string dir;
  std::string baseName;
  Image raw;          // the stitched mosaic (GRAY8)
  bool colour = false;  // also the colour picture of the mosaic
  ColorParams params;   // the display's colour settings
};

struct SnapshotResult {
  std::vector<std::string> files;  // the files saved; empty on failure
  std::string error;               // why nothing was saved
};

// Any thread. Creates the folder; names taken already get "-2", "-3", ...;
// each file is written beside its final name and moved there once whole,
// and a failure removes every file of the snapshot written so far.
SnapshotResult writeSnapshot(const SnapshotRequest& request);
