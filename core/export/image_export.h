#pragma once
// The exporter of the formats "PNG" and "JPG": encodes each frame on the
// shared pool and hands the files to the target in the order the frames
// came in, whatever order the encodings finish in. Main thread only.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/async/future.h"
#include "core/export/image_export_pool.h"
#include "core/export/record_export_base.h"
#include "core/export/record_export_factory.h"
#include "core/export/record_export_target.h"

class ImageExport : public RecordExportBase {
 public:
  // Busy above four queued frames per encoding thread. The queue only
  // shrinks when the main thread writes finished files, once per core step
  // (30 ms in the window); with ten frames the threads ran dry between two
  // steps and sat idle, so JPEG export used little more than one core. With
  // 32 they keep encoding through several steps, while memory stays bounded
  // (32 panoramas of 3360 x 480 are about 50 MB).
  static constexpr int kBusyAbove = 4 * ImageExportPool::kThreads - 1;
  static constexpr int kWriteStepMicros = 100000;

  // The target is the source's; params["index"] is the region number.
  ImageExport(const std::string& format, RecordExportSource& source, const RecordExportParams& params);
  ImageExport(const std::string& format, int region, std::shared_ptr<RecordExportTarget> target);
  // Pending encodings are cancelled.
  ~ImageExport() override;

  bool busy() const override { return queued_ > kBusyAbove; }
  void exportFrame(const RecordTrackInfo& track, const std::string& source, const UID& stream_uid,
                   std::int64_t timestamp, std::int32_t index, const Image& image) override;
  bool idle() const override { return jobs_.empty(); }
  // A frame waiting or being encoded counts its pixels three times over
  // (the picture, a colour picture's blue-green-red copy, the file being
  // made, reserved at the picture's size); an encoded one, its file.
  std::int64_t bytesHeld() const override;
  std::int64_t frameCost(std::int64_t pixelBytes) const override { return 3 * pixelBytes; }

  const std::string& extension() const { return extension_; }
  // Frames encoded and waiting behind an earlier one still encoding.
  int encodedWaiting() const;
  int region() const { return region_; }
  // Hands the encoded head of the job list to the target while it takes
  // them: every 100 ms (the write tick), whenever an encoding arrives and
  // whenever a write completes (the target may have room again).
  void writeStep();

 private:
  struct Job {
    Future_<std::shared_ptr<const RecordExportBuffer>> encoded;  // an ImageEncodeFutureImpl
    RecordTrackInfo track;
    std::string source;
    UID stream_uid;
    std::int64_t timestamp = 0;
    std::int32_t index = 0;
    std::int64_t pixelBytes = 0;
  };

  std::string format_;
  std::string extension_;
  int region_ = -1;
  std::shared_ptr<RecordExportTarget> target_;
  std::shared_ptr<WorkerPool> pool_;
  std::deque<Job> jobs_;
  // Files named per capture index so far: a damaged take may hold two
  // frames of one capture, and the second must not replace the first.
  std::unordered_map<std::int32_t, int> named_;
  int queued_ = 0;
  Future_<std::uint64_t> writeTick_;
  FutureHandle writeWatch_;
};
