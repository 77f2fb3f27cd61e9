#pragma once
// The blending stage of a camera stream: CPUBlendingFilter on its own worker.

#include "core/async/future.h"
#include "core/image/image_frame.h"
#include "core/pano/cpu_blending_filter.h"
#include "core/pano/threaded_filter.h"

using BlendingStageImpl = ThreadedFilterImpl<CPUBlendingFilter, ImageFrame, ImageFrame>;
extern template class ThreadedFilterImpl<CPUBlendingFilter, ImageFrame, ImageFrame>;

// The camera stream hands stitched frames on every 10 ms.
constexpr int kBlendingDeliveryMs = 10;
// The worker's thread name.
constexpr char kBlendingThreadName[] = "pano-stitch";

// Main thread. A future of the stitched frames of `raw`; dropping the last
// handle stops and joins the worker.
Future_<ImageFrame> makeBlendingStage(Future_<ImageFrame> raw, CPUBlendingFilter filter,
                                      int periodMs = kBlendingDeliveryMs);
