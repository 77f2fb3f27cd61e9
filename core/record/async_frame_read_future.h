#pragma once
// A frame read back with its pixels: ready once the aux read completes, or
// at once for frames without aux part. A read that does not bring every
// byte leaves the frame without pixels (an empty image), never with
// undefined ones. Dropping it cancels a pending read.

#include <memory>
#include <utility>

#include "core/async/future.h"
#include "core/record/async_file_io.h"
#include "core/record/track_store.h"

template <class Frame, class AuxPolicy>
class AsyncFrameReadFutureImpl : public FutureImpl {
 public:
  AsyncFrameReadFutureImpl(Frame frame, const TrackFileRef& file, AuxLocation aux) : frame_(std::move(frame)) {
    if (aux.number < 0) {
      ready_ = true;
      return;
    }
    // The completion shares the image, so the buffer outlives a cancelled
    // transfer that is still running.
    auto keep = std::make_shared<Frame>(frame_);
    fd_ = file->auxFile(aux.number, false).fd;
    pending_ = true;
    id_ = submitAuxRead(file, aux, AuxPolicy::auxBuffer(*keep), AuxPolicy::auxSize(*keep), [this, keep](int, bool complete) {
      if (!complete) AuxPolicy::dropPixels(frame_);
      pending_ = false;
      ready_ = true;
      FutureHandle self = FutureHandle::share(this);
      notifyListeners(this);
    });
  }
  ~AsyncFrameReadFutureImpl() override {
    if (pending_) AsyncFileIO::instance().cancel(fd_, id_);
  }

  void* value() override { return &frame_; }

 private:
  Frame frame_;
  FileHandle fd_ = -1;
  int id_ = 0;
  bool pending_ = false;
};
