#pragma once
// Colour as displayed, for every export format: frames of colour cameras
// (their mosaics) are demosaiced and colour-processed with the display's
// settings before the format's own exporter sees them, so the files look
// like the screen. Where the program has a GL context the display's own GPU
// stage does it on the main thread; elsewhere a pool of workers runs the CPU
// stage, which agrees with the GPU within one level. Other frames pass
// unchanged, and frames reach the format's exporter in the order they came.
//
// Asked for with the export parameter "color" = 1; the seven colour
// settings travel as parameters under their settings keys. Main thread only.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "core/async/timers.h"
#include "core/async/worker_pool.h"
#include "core/color/color_params.h"
#include "core/color/main_thread_color_proc.h"
#include "core/export/record_export_base.h"
#include "core/export/record_export_factory.h"

inline constexpr const char kExportColorKey[] = "color";

// Sets "color" = 1 and the seven settings.
void putExportColorParams(RecordExportParams& params, const ColorParams& color);
// The colour asked for; none when "color" is absent or 0. Settings that are
// absent keep their defaults.
std::optional<ColorParams> exportColorParams(const RecordExportParams& params);

class ColorExport : public RecordExportBase {
 public:
  static constexpr int kBusyAbove = 9;
  // The GPU stage runs on the display's thread: a few frames a core step,
  // so the program never stalls for long.
  static constexpr int kGpuFramesPerStep = 2;

  // Frames go on to `inner` (the format's exporter).
  ColorExport(std::unique_ptr<RecordExportBase> inner, const ColorParams& params);
  // Colour work still pending is cancelled.
  ~ColorExport() override;

  bool busy() const override { return int(jobs_.size()) > kBusyAbove; }
  void exportFrame(const RecordTrackInfo& track, const std::string& source, const UID& stream_uid,
                   std::int64_t timestamp, std::int32_t index, const Image& image) override;
  bool idle() const override { return jobs_.empty() && !finishPending_ && inner_->idle(); }
  // A mosaic being coloured counts with its colour picture (three bytes a
  // pixel); a coloured one, as what it is; then what the inner exporter holds.
  std::int64_t bytesHeld() const override;
  std::int64_t frameCost(std::int64_t pixelBytes) const override {
    return pixelBytes + inner_->frameCost(3 * pixelBytes);
  }
  void finish() override;

  // Hands the finished head of the queue on while the inner exporter takes
  // frames; called on every core step, when colour work arrives and when the
  // inner exporter makes room.
  void handOn();
  // Whether the GPU stage does the work (false: the CPU workers).
  bool onGpu() const { return gpu_ != nullptr; }

 private:
  static constexpr int kAwaitingGpu = -1;

  struct Job {
    // The worker pool's job number, kAwaitingGpu, or 0 once the picture is here.
    int work = 0;
    Image image;
    RecordTrackInfo track;
    std::string source;
    UID stream_uid;
    std::int64_t timestamp = 0;
    std::int32_t index = 0;
  };

  // Queues the CPU stage for the frame; its job number.
  int submitToCpu(const Image& mosaic, std::int32_t index);

  std::unique_ptr<RecordExportBase> inner_;
  ColorParams params_;
  std::unique_ptr<MainThreadColorProc> gpu_;
  std::shared_ptr<WorkerPool> pool_;
  std::deque<Job> jobs_;
  bool finishPending_ = false;
  bool handing_ = false;
  int gpuBudget_ = kGpuFramesPerStep;  // GPU frames left in this core step
  ScopedTimer ticker_;
};
