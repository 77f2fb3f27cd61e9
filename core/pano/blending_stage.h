#pragma once
// The blending stage of a camera stream: CPUBlendingFilter on its own worker.

#include "core/async/future.h"
#include "core/async/threaded_filter.h"
#include "core/image/image_frame.h"
#include "core/pano/cpu_blending_filter.h"

using BlendingStageImpl = ThreadedFilterImpl<CPUBlendingFilter, ImageFrame, ImageFrame>;
extern template class ThreadedFilterImpl<CPUBlendingFilter, ImageFrame, ImageFrame>;

// The worker's thread name.
constexpr char kBlendingThreadName[] = "pano-stitch";

// Main thread. A future of the stitched frames of `raw`, each handed on as
// soon as it is stitched; dropping the last handle stops and joins the
// worker.
Future_<ImageFrame> makeBlendingStage(Future_<ImageFrame> raw, CPUBlendingFilter filter);
