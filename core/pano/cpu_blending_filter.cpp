/*
 * Turns the blend inputs into BlendSettings and stitches each frame's regions into one panorama. A
 * watcher on the main thread writes the settings into Shared under its lock, and process reads a
 * copy of them at the start of each frame before laying out and stitching the rows.
 */
#include "core/pano/cpu_blending_filter.h"

#include <exception>
#include <string>

#include "core/async/function_future.h"
#include "core/pano/stitch_rows.h"

namespace {

template <class T>
T valueOr(const Future_<T>& f, T fallback) {
  // A future with no value yet yields the fallback, which matches the defaults in Inputs.
  return f.isReady() ? f.value() : fallback;
}

}  // namespace

BlendSettings currentBlendSettings(const CPUBlendingFilter::Inputs& in) {
  BlendSettings s;
  for (int i = 0; i < BlendSettings::kSeams; ++i) {
    s.overlap[i] = valueOr(in.overlap[i], 0);
    s.offset[i] = valueOr(in.offset[i], 0);
  }
  s.colour = valueOr(in.colour, false);
  s.blending = valueOr(in.blending, true);
  return s;
}

CPUBlendingFilter::CPUBlendingFilter(const BlendSettings& settings) : shared_(std::make_shared<Shared>()) {
  shared_->settings = settings;
}

CPUBlendingFilter::CPUBlendingFilter(const Inputs& inputs) : shared_(std::make_shared<Shared>()) {
  // The lambda holds the shared_ptr, not the filter, so it still writes to the same settings after
  // the filter is moved.
  auto compute = [inputs, shared = shared_]() {
    const BlendSettings s = currentBlendSettings(inputs);
    MutexLocker g(shared->lock);
    shared->settings = s;
  };
  auto* watcher = new FunctionFutureImpl(std::make_unique<LambdaFutureDispatch_<void, decltype(compute)>>(compute));
  watcher_ = FutureHandle::adopt(watcher);
  // Empty handles are skipped; their settings stay at the defaults.
  for (const auto& f : inputs.overlap)
    if (f) connect(f.get(), watcher);
  for (const auto& f : inputs.offset)
    if (f) connect(f.get(), watcher);
  if (inputs.colour) connect(inputs.colour.get(), watcher);
  if (inputs.blending) connect(inputs.blending.get(), watcher);
  // The watcher is activated now rather than only after a later change.
  activateNow(watcher);
}

CPUBlendingFilter::~CPUBlendingFilter() = default;

BlendSettings CPUBlendingFilter::settings() const {
  MutexLocker g(shared_->lock);
  return shared_->settings;
}

bool CPUBlendingFilter::skip(const ImageFrame& in, const char* why) {
  skipped_.write("pano blend: frame " + std::to_string(in.index) + " skipped: " + why);
  // Always returns false, so a caller can simply return skip(...).
  return false;
}

bool CPUBlendingFilter::process(const ImageFrame& in, ImageFrame& out) {
  // A snapshot, so a settings change during the frame never mixes old and new values.
  const BlendSettings s = settings();
  try {
    Image picture = in.image;  // local() may replace the storage in this handle only
    if (picture.empty() || planeCount(picture.format()) != 1) return skip(in, "no single-plane picture");
    const LocalImageStorage* src = picture.local();
    const int bpp = picture.bytesPerPixel();

    const ImageRegions* regions = &src->regions();
    if (regions->empty()) {
      // A picture without regions counts as one region covering all of it. The region is kept in
      // whole_, so the pointer stays valid.
      whole_.assign(1, ImageRegion{0, 0, src->width(), src->height()});
      regions = &whole_;
    }
    switch (computeStitchLayout(*regions, src->width(), src->height(), bpp, s, layout_)) {
      case StitchLayoutStatus::Ok: break;
      case StitchLayoutStatus::BadRegions: return skip(in, "regions outside the picture");
      case StitchLayoutStatus::NoCommonRow: return skip(in, "the offsets leave no common row");
    }

    // The layout bounds are the crop common to all pictures, which fixes the panorama size.
    Image panorama = Image::create(picture.format(), layout_.right - layout_.left, layout_.bottom - layout_.top);
    stitchRows(layout_, src->plane(0), src->stride(0), panorama.plane(0), panorama.stride(0), bpp);

    out.tag = in.tag;
    out.source = in.source;
    out.stream_uid = in.stream_uid;
    out.timestamp = in.timestamp;
    out.index = in.index;
    out.image = std::move(panorama);
    return true;
  } catch (const std::exception& e) {
    // Any exception, for example a failing local(), drops the frame with its message rather than
    // stopping the worker.
    return skip(in, e.what());
  }
}
