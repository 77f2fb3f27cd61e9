/*
 * A frame future that follows whichever device a device future currently holds. It opens an inner
 * frame source for each new device: the stitched stream by default, or raw frames for
 * makeRawFrameFuture. Polling compares the current device with the followed one and rebuilds only
 * on a change. When the context is disabled, everything is dropped, the frame is cleared and
 * polling stops.
 */
#include "core/camera/image_stream_future.h"

#include "core/async/context.h"
#include "core/async/function_future.h"
#include "core/async/milestones.h"
#include "core/async/scheduler.h"
#include "core/camera/image_events_future.h"
#include "core/device/device.h"
#include "core/device/image_stream.h"

namespace DeviceInterfaces {

namespace {

Future_<ImageFrame> stitchedStream(DeviceImpl* device) {
  auto stream = getInterface<ImageStreamImpl>(device);
  // Without a stream interface the future is empty, and poll then follows the device with no inner
  // source.
  return stream ? stream->stream() : Future_<ImageFrame>();
}

Future_<ImageFrame> rawFrames(DeviceImpl* device) {
  return Future_<ImageFrame>::adopt(new ImageEventsFutureImpl(DeviceRef::share(device)));
}

}  // namespace

ImageStreamFutureImpl::ImageStreamFutureImpl(Future_<DeviceRef> device, Opener open, const char* firstFrameMilestone)
    : open_(open ? open : stitchedStream),
      milestone_(firstFrameMilestone),
      enabled_(contextEnabled()),
      device_(std::move(device)) {
  if (device_) connect(device_.get(), this);
  connect(enabled_.get(), this);
  scheduleActivation(this);
}

ImageStreamFutureImpl::~ImageStreamFutureImpl() { drop(); }

void ImageStreamFutureImpl::activate() { startPolling(this); }

void ImageStreamFutureImpl::stop() { stopPolling(this); }

void ImageStreamFutureImpl::poll() {
  if (!(enabled_.isReady() && enabled_.value())) {
    drop();
    latest_ = ImageFrame();
    // Resetting hasFrame_ means the milestone is marked again on the first frame after
    // re-enabling.
    hasFrame_ = false;
    stopPolling(this);
    return;
  }
  const DeviceRef current = device_.isReady() ? device_.value() : DeviceRef();
  // Same device as before: the inner source is kept and nothing is rebuilt.
  if (current == followed_) return;
  drop();
  followed_ = current;
  if (!followed_.get()) return;
  inner_ = open_(followed_.get());
  if (!inner_) return;
  FutureImpl* inner = inner_.get();
  // A fresh link per inner source. drop() nulls it, so a watcher that still runs ignores frames
  // from an abandoned source.
  link_ = std::make_shared<ImageStreamFutureImpl*>(this);
  innerWatch_ = functionFuture({inner_}, [link = link_, inner]() {
    ImageStreamFutureImpl* self = *link;
    if (!self || !inner->isReady()) return;
    self->latest_ = *static_cast<ImageFrame*>(inner->value());
    // Marked only on the first frame since the last reset, and only when a milestone name was
    // given.
    if (!self->hasFrame_ && self->milestone_) markMilestone(self->milestone_);
    self->hasFrame_ = true;
    // A listener may drop the last handle to this future.
    self->addRef();
    notifyListeners(self);
    self->release();
  }, false);
}

void ImageStreamFutureImpl::drop() {
  // The watcher may be the caller (a listener dropped this future while it
  // notified): cut its link and let the device service drop it.
  if (link_) *link_ = nullptr;
  link_.reset();
  // Released later rather than here, since this may run inside that watcher's own callback.
  deferRelease(std::move(innerWatch_));
  inner_.clear();
  followed_.clear();
}

}  // namespace DeviceInterfaces

Future_<ImageFrame> makeImageStreamFuture(Future_<DeviceRef> device) {
  return Future_<ImageFrame>::adopt(new DeviceInterfaces::ImageStreamFutureImpl(std::move(device)));
}

Future_<ImageFrame> makeRawFrameFuture(Future_<DeviceRef> device) {
  return Future_<ImageFrame>::adopt(
      new DeviceInterfaces::ImageStreamFutureImpl(std::move(device), DeviceInterfaces::rawFrames, nullptr));
}
