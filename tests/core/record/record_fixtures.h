#pragma once
// Frames and tracks for the recording tests.

#include <cstdint>
#include <string>
#include <vector>

#include <memory>

#include "core/image/image_frame.h"
#include "core/record/generic_record_ops.h"
#include "core/record/record_track_info.h"

// A GRAY8 frame whose pixel (x, y) is a function of (x, y, seed).
ImageFrame patternFrame(std::int32_t width, std::int32_t height, std::int64_t timestamp, int seed);
// Whether every row of `frame` matches patternFrame's pixels for `seed`.
bool hasPattern(ImageFrame frame, int seed);

// A description ready for openForWrite / RecordOps::open.
RecordTrackInfo trackInfo(const std::string& takeName, const std::string& trackName = "pano",
                          const std::string& dataType = "imagef", const std::string& trackType = "images");

// The image track at `path` opened for reading; null when it cannot be.
std::unique_ptr<ImageRecordOps> openTrackReader(const std::string& path);
// Every frame index of the image track at `path`, ascending.
std::vector<std::int64_t> trackIndices(const std::string& path);

std::vector<std::uint8_t> readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::string& bytes);
// Output of the sqlite3 command-line client run on `db` with `sql`.
std::string sqliteCli(const std::string& db, const std::string& sql);
// The recordings directory of the running test.
std::string recordingsPath();
// Starts `program` (the record_kill_child helper) recording a take named
// `take` into `dir` until it is killed; its output goes nowhere. The pid.
int startRecorderChild(const std::string& program, const std::string& dir, const std::string& take);
