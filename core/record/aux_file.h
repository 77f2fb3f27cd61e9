#pragma once
// Aux (pixel) files: opened for direct, unbuffered transfers where the file
// system allows it, and given their 512-byte header when new.

#include <string>

#include "core/async/uid.h"
#include "core/record/track_file.h"

// Opens `path`, creating it when `create` is set. A new file gets its header
// (magic, track UID, zeros) at once; `end` becomes the file size. A file
// that cannot be written is opened for reading; one that cannot be opened at
// all gets fd -1.
AuxFileRecord openAuxFile(const std::string& path, const UID& trackUid, bool create);
void closeAuxFile(AuxFileRecord& aux);
