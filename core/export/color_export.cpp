/*
 * Wraps a format's exporter so that it receives coloured frames. Each frame becomes a job in a
 * queue. A mosaic that needs colour is processed either by the GPU stage, a few per core step on
 * the main thread, or by a shared pool of CPU workers; any other frame is ready at once. handOn
 * passes ready jobs from the head of the queue to the inner exporter while it is not busy, which
 * keeps their order, and passes finish on once the queue is empty. The colour settings also travel
 * to and from export parameters.
 */
#include "core/export/color_export.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "core/color/color_camera.h"
#include "core/color/cpu_color_proc.h"
#include "core/export/export_log.h"

namespace {

// The CPU stage of a worker thread: its tables stay built while the
// settings repeat.
Image cpuColor(const Image& mosaic, const ColorParams& params) {
  // One processor per worker thread, so workers share no processor state.
  thread_local CPUColorProc proc;
  return proc.process(mosaic, params);
}

// The process's colour workers while any exporter holds them: one per
// processor, at least two and at most eight.
std::shared_ptr<WorkerPool> colorPool() {
  static std::weak_ptr<WorkerPool> current;
  return WorkerPool::shared(
      current, WorkerPool::Options(std::clamp(int(std::thread::hardware_concurrency()), 2, 8), "export-colour"));
}

}  // namespace

void putExportColorParams(RecordExportParams& params, const ColorParams& color) {
  params[kExportColorKey] = 1;
  params[kColorRawKey] = color.raw ? 1 : 0;
  for (const ColorIntSetting& k : kColorIntSettings) params[k.key] = color.*k.field;
}

std::optional<ColorParams> exportColorParams(const RecordExportParams& params) {
  auto on = params.find(kExportColorKey);
  if (on == params.end() || on->second == 0) return std::nullopt;
  ColorParams color;
  auto raw = params.find(kColorRawKey);
  if (raw != params.end()) color.raw = raw->second != 0;
  for (const ColorIntSetting& k : kColorIntSettings) {
    auto it = params.find(k.key);
    if (it != params.end()) color.*k.field = it->second;
  }
  return color;
}

ColorExport::ColorExport(std::unique_ptr<RecordExportBase> inner, const ColorParams& params)
    : inner_(std::move(inner)), params_(params), gpu_(makeMainThreadColorProc()) {
  inner_->setOnRoom([this] { handOn(); });
  // A zero-interval timer refills the GPU budget and hands on each core step; it is what moves
  // frames that await the GPU.
  ticker_ = ScopedTimer(0, [this] {
    gpuBudget_ = kGpuFramesPerStep;
    handOn();
  });
}

ColorExport::~ColorExport() {
  // The timer goes first, so no tick runs handOn during destruction; then the jobs still in the
  // pool are cancelled.
  ticker_.reset();
  for (const Job& job : jobs_)
    if (job.work > 0) pool_->cancel(job.work);
}

std::int64_t ColorExport::bytesHeld() const {
  std::int64_t held = inner_->bytesHeld();
  // Work pending (a pool job, or -1 awaiting the GPU) counts the mosaic plus a three-byte picture:
  // a 1 MB mosaic counts 4 MB.
  for (const Job& job : jobs_) held += job.work != 0 ? 4 * exportPixelBytes(job.image) : exportPixelBytes(job.image);
  return held;
}

int ColorExport::submitToCpu(const Image& mosaic, std::int32_t index) {
  if (!pool_) pool_ = colorPool();
  const ColorParams params = params_;
  return pool_->submit([mosaic, params] { return cpuColor(mosaic, params); },
                       [this, index](int number, Image result) {
                         // The job is found by number, since jobs ahead of it may have left the
                         // deque; an empty result is still marked done and handed on, with only a
                         // warning.
                         for (Job& j : jobs_)
                           if (j.work == number) {
                             j.work = 0;
                             j.image = std::move(result);
                             if (j.image.empty()) LUMARO_WARNING(lcExport) << "failed to colour frame " << index;
                             break;
                           }
                         handOn();
                       });
}

void ColorExport::exportFrame(const RecordTrackInfo& track, const std::string& source, const UID& stream_uid,
                              std::int64_t timestamp, std::int32_t index, const Image& image) {
  Job job{0, image, track, source, stream_uid, timestamp, index};
  // Raw exports and frames that need no demosaic keep work 0 and are ready at once.
  if (!params_.raw && imageNeedsDemosaic(source, image)) job.work = gpu_ ? kAwaitingGpu : submitToCpu(image, index);
  jobs_.push_back(std::move(job));
  handOn();
}

void ColorExport::finish() {
  finishPending_ = true;
  handOn();
}

void ColorExport::handOn() {
  // inner_->exportFrame or finish may call back here through setOnRoom; the outer call's loop
  // carries the work on instead.
  if (handing_) return;  // the inner exporter made room while frames were being handed on
  handing_ = true;
  for (Job& j : jobs_) {
    // Frames awaiting the GPU are taken anywhere in the queue, in order, at most gpuBudget_ per
    // core step.
    if (gpuBudget_ <= 0) break;
    if (j.work != kAwaitingGpu) continue;
    --gpuBudget_;
    Image rgb = gpu_->process(j.image, params_);
    if (rgb.empty()) {
      j.work = submitToCpu(j.image, j.index);  // the GPU could not: the CPU gives the same picture
    } else {
      j.work = 0;
      j.image = rgb;
    }
  }
  bool handed = false;
  // The loop stops at the first unfinished job, so a finished frame behind it waits; this keeps
  // frames in order.
  while (!jobs_.empty() && jobs_.front().work == 0 && !inner_->busy()) {
    Job head = std::move(jobs_.front());
    jobs_.pop_front();
    inner_->exportFrame(head.track, head.source, head.stream_uid, head.timestamp, head.index, head.image);
    handed = true;
  }
  // finish reaches the inner exporter only after every queued frame has.
  if (jobs_.empty() && finishPending_) {
    finishPending_ = false;
    inner_->finish();
  }
  handing_ = false;
  // Called after the guard is cleared, so frames given in response are handed on at once.
  if (handed) roomMade();
}
