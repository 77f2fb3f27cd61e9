#pragma once
// Names of exported files. Take and track names come from take files, which
// are outside input: every part built from them keeps only ASCII letters and
// digits, so no name can climb out of (or hide inside) the output directory.

#include <cstdint>
#include <string>

#include "core/record/record_track_info.h"

// A file system name holds 255 bytes.
constexpr std::size_t kMaxExportNameBytes = 255;

// S(x): every character that is not an ASCII letter or digit becomes "_"
// (a multi-byte UTF-8 character gives one "_"). The result is ASCII.
std::string exportNamePart(const std::string& text);
// head + tail, `head` shortened so that the name fits kMaxExportNameBytes
// (tail, such as "-" + a UID, is kept whole while it fits).
std::string fitExportName(std::string head, const std::string& tail);

// The name a track (and region) of a take exports under: S(take_name) "-"
// take UID "/" S(track_type) ["-" S(track_name)] ["-" region, when region
// >= 0] extension; each name fitted to kMaxExportNameBytes at the end of its
// names; a take without a name gives its UID alone as the folder. Image
// exports make it a folder of frames.
std::string trackExportName(const RecordTrackInfo& track, int region, const std::string& extension = "");
// The video file of a track: as trackExportName, with S(take_name) "-" in
// front of the file's name (none for a take without a name).
std::string videoExportName(const RecordTrackInfo& track, int region, const std::string& extension);

// trackExportName "/" index (unsigned decimal) extension.
std::string imageExportPath(const RecordTrackInfo& track, int region, std::int32_t index,
                            const std::string& extension);

// True for a relative path that stays below the directory it is relative
// to: not empty, not absolute, and no "." or ".." component (an empty one,
// as in "a//b", names no level).
bool staysInside(const std::string& relativePath);
