#pragma once
// Names of exported files. Take and track names come from take files, which
// are outside input: every part built from them keeps only ASCII letters and
// digits, so no name can climb out of (or hide inside) the output directory.

#include <cstdint>
#include <string>

#include "core/record/record_track_info.h"

// S(x): every character that is not an ASCII letter or digit becomes "_"
// (a multi-byte character gives one "_" per byte).
std::string exportNamePart(const std::string& text);

// The name a track (and region) of a take exports under: S(take_name) "-"
// take UID "/" S(track_type) ["-" S(track_name)] ["-" region, when region
// >= 0]. Image exports make it a folder of frames, video exports a file.
std::string trackExportName(const RecordTrackInfo& track, int region);

// trackExportName "/" index (unsigned decimal) extension.
std::string imageExportPath(const RecordTrackInfo& track, int region, std::int32_t index,
                            const std::string& extension);

// True for a relative path that stays below the directory it is relative
// to: not empty, not absolute, and no "." or ".." component (an empty one,
// as in "a//b", names no level).
bool staysInside(const std::string& relativePath);
