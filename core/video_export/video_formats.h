#pragma once
// The video formats export offers, by the names the export dialog and the
// command-line tool use.

#include <string>

struct VideoFormat {
  const char* name;       // "MP4", "MKV"
  const char* muxer;      // FFmpeg's container name
  const char* encoder;    // FFmpeg's encoder name
  const char* extension;  // of the file, with the dot
  bool lossless;          // every recorded level kept (grey pictures byte for byte)
};

// "MP4": H.264 (libx264), 4:2:0, the quality of a constant rate factor; plays
// anywhere. "MKV": FFV1 in Matroska, lossless, for archiving.
const VideoFormat* findVideoFormat(const std::string& name);

// Whether an export in `format` shows colour cameras' frames in colour (as
// displayed) even when colour was not asked for: the lossy video formats,
// whose 4:2:0 coding smears a Bayer mosaic beyond use, so a mosaic there
// would serve no one. The lossless ones keep the recorded mosaic unless
// colour is asked for.
bool exportsInColourAlways(const std::string& format);

// The constant rate factor of H.264 exports: 0 (lossless) to 51 (worst);
// each 6 up roughly halves the size. 16 keeps grey pictures above 40 dB
// PSNR against the recording: no difference to see.
inline constexpr const char kVideoCrfKey[] = "crf";
inline constexpr int kVideoCrfDefault = 16;
inline constexpr int kVideoCrfMax = 51;
