#pragma once
// The descriptions of a recordings folder's track files as last read, kept
// between runs so that a folder of thousands of takes lists without opening
// every file again. A stored description counts only while its file is
// unchanged (FileIdentity); any other file is read afresh. The cache is
// only ever a shortcut: one that cannot be read or written makes listing
// slower, never wrong.
//
// Any thread: every call opens a connection of its own (the catalogue's
// workers use it), and other programs share the file through SQLite's
// locks.

#include <string>
#include <unordered_map>
#include <vector>

#include "core/record/file_system.h"
#include "core/record/record_track_info.h"

struct CachedTrackFile {
  FileIdentity identity;
  RecordTrackInfo info;  // fn is the file's path
};

// By file name within the folder.
using CachedTrackFiles = std::unordered_map<std::string, CachedTrackFile>;

// $XDG_CACHE_HOME (or ~/.cache) /Ardix/catalogue.sqlite
std::string catalogueCachePath();

// The stored descriptions of the files of `dir`; none when there is no
// cache or it cannot be read.
CachedTrackFiles loadCatalogueCache(const std::string& dir);
// Replaces what is stored for `dir` by `files`; false (and nothing
// changed) when the cache cannot be written.
bool storeCatalogueCache(const std::string& dir, const CachedTrackFiles& files);
