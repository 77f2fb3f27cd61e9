#pragma once
// Finds the seams of a camera from picture content. For each pair of
// neighbouring sensor pictures (regions of a raw frame, in panorama order)
// it looks for the horizontal overlap and the vertical shift at which the
// two pictures show the same columns. A strip from the left edge of the
// right picture is matched against the right part of the left picture by
// normalised cross-correlation (OpenCV's matchTemplate) over the whole
// allowed range at once, the score maps of all frames averaged; the
// strip's best places are then compared by the correlation of the whole
// overlap they imply, over all frames. A seam counts as found only when its
// strip has texture, the best place's overlap agrees well and better than
// at any rival place (repeating or featureless content gives several), and
// the place is not at the edge of the range.
//
// Colour cameras deliver Bayer mosaics: their pictures are searched at half
// resolution (each 2 x 2 cell averaged), so every result is even and keeps
// the mosaic's phase.
//
// Not thread-safe; one search belongs to one thread at a time.

#include <memory>
#include <string>
#include <vector>

#include "core/image/image.h"

struct SeamSearchLimits {
  // The strip's width: overlaps below it cannot be measured.
  int minOverlap = 32;
  // 0: half the picture width.
  int maxOverlap = 0;
  // How far (rows) a picture may sit above or below its right neighbour.
  int maxShift = 48;
};

struct SeamFinding {
  bool found = false;
  int overlap = 0;    // columns the pictures s and s + 1 share
  int shift = 0;      // rows picture s sits lower than picture s + 1
  double score = 0;      // the strip's correlation there, -1 .. 1
  double agreement = 0;  // the whole overlap's correlation there, over all frames
  double margin = 0;     // the agreement minus that of the best rival place
  std::string reason; // why the seam was not found
};

class SeamSearch {
 public:
  explicit SeamSearch(bool colour, SeamSearchLimits limits = {});
  ~SeamSearch();
  SeamSearch(const SeamSearch&) = delete;
  SeamSearch& operator=(const SeamSearch&) = delete;

  // Adds the score maps of one raw frame (GRAY8, two or more regions of one
  // size). False, with the reason in `error`, when the frame cannot be
  // searched; it then counts for nothing.
  bool addFrame(Image image, std::string& error);
  int frames() const { return frames_; }

  // One finding per seam from the frames added so far.
  std::vector<SeamFinding> findings() const;

  // Thresholds of a decision.
  static constexpr double kMinTexture = 3.0;  // grey levels, standard deviation of the strip
  static constexpr double kMinScore = 0.9;
  static constexpr double kMinMargin = 0.01;

 private:
  struct Seam;      // the summed score map of one seam
  struct Pictures;  // every frame's pictures

  SeamSearchLimits limits_;
  int scale_;  // 2 for mosaics
  int pictureWidth_ = 0, pictureHeight_ = 0;  // of the first frame, as given
  int frames_ = 0;
  std::vector<Seam> seams_;
  std::unique_ptr<Pictures> pictures_;
};
