#include "core/pano/blending_stage.h"

template class ThreadedFilterImpl<CPUBlendingFilter, ImageFrame, ImageFrame>;

Future_<ImageFrame> makeBlendingStage(Future_<ImageFrame> raw, CPUBlendingFilter filter, int periodMs) {
  return Future_<ImageFrame>::adopt(
      new BlendingStageImpl(std::move(raw), std::move(filter), periodMs, kBlendingThreadName));
}
