#pragma once
// Stitches the sensor pictures of one camera frame (the regions of a tall
// picture, in panorama order) into one panorama: side by side with the
// calibrated overlaps and vertical offsets, each overlap cross-faded, cropped
// to what every picture covers.

#include <array>
#include <memory>

#include "core/async/future.h"
#include "core/async/mutex.h"
#include "core/image/image_format.h"
#include "core/image/image_frame.h"
#include "core/pano/blend_settings.h"
#include "core/pano/rate_limited_line.h"
#include "core/pano/stitch_layout.h"

class CPUBlendingFilter {
 public:
  // What the filter follows. An empty handle, or a future without a value,
  // stands for the default: 0, not colour, blending on.
  struct Inputs {
    std::array<Future_<int>, BlendSettings::kSeams> overlap;  // seam s, x
    std::array<Future_<int>, BlendSettings::kSeams> offset;   // seam s, y
    Future_<bool> colour;
    Future_<bool> blending;  // the stored setting "pano_blending_enabled"
  };

  // Fixed values.
  explicit CPUBlendingFilter(const BlendSettings& settings = BlendSettings());
  // Main thread. Futures stay on the main thread: a watcher copies their
  // values whenever one changes, and each frame uses the copy current when
  // its processing starts.
  explicit CPUBlendingFilter(const Inputs& inputs);
  CPUBlendingFilter(CPUBlendingFilter&&) = default;
  CPUBlendingFilter& operator=(CPUBlendingFilter&&) = default;
  // Main thread when it follows futures.
  ~CPUBlendingFilter();

  // One thread at a time (the worker). Writes the panorama of `in` with its
  // header into `out` and returns true; returns false and leaves `out`
  // alone when the frame is skipped (no single-plane picture, regions
  // outside it, no row common to all pictures), with one line on the error
  // stream at most once per second. The input picture is only read.
  bool process(const ImageFrame& in, ImageFrame& out);

  // The values the next frame uses. Any thread.
  BlendSettings settings() const;

 private:
  struct Shared {
    mutable Mutex lock;
    BlendSettings settings LUMARO_GUARDED_BY(lock);
  };
  bool skip(const ImageFrame& in, const char* why);

  std::shared_ptr<Shared> shared_;
  FutureHandle watcher_;  // main thread
  // Worker only: kept from frame to frame so that a frame allocates nothing
  // but its output picture.
  StitchLayout layout_;
  ImageRegions whole_;
  RateLimitedLine skipped_;
};

// The values `inputs` hold now (defaults where they hold none). Main thread.
BlendSettings currentBlendSettings(const CPUBlendingFilter::Inputs& inputs);
