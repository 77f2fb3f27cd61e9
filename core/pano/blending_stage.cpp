/*
 * Creates the threaded blending filter on the worker named for stitching. The explicit
 * instantiation here matches the extern template in the header.
 */
#include "core/pano/blending_stage.h"

#include <memory>
#include <string>

#include "core/pano/rate_limited_line.h"

template class ThreadedFilterImpl<CPUBlendingFilter, ImageFrame, ImageFrame>;

Future_<ImageFrame> makeBlendingStage(Future_<ImageFrame> raw, CPUBlendingFilter filter) {
  // A failure may repeat every frame.
  auto failures = std::make_shared<RateLimitedLine>();
  return Future_<ImageFrame>::adopt(new BlendingStageImpl(
      std::move(raw), std::move(filter), kBlendingThreadName,
      [failures](const std::string& why) { failures->write("filter worker: frame dropped: " + why); }));
}
