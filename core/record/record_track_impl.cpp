#include "core/record/record_track_impl.h"

#include <sstream>
#include <stdexcept>

#include "core/async/function_future.h"
#include "core/record/record_stats.h"

RecordTrackImpl::RecordTrackImpl(std::string dataType, std::string trackType, Future_<std::string> name)
    : dataType_(std::move(dataType)), trackType_(std::move(trackType)), name_(std::move(name)) {}

RecordTrackImpl::~RecordTrackImpl() { sourceWatch_.clear(); }

void RecordTrackImpl::setSource(Future_<ImageFrame> source) {
  sourceWatch_.clear();
  source_ = std::move(source);
  if (source_) sourceWatch_ = functionFuture({source_}, [this] { onFrame(); }, false);
}

void RecordTrackImpl::onFrame() {
  if (!ops_ || !owner_ || !source_.isReady()) return;
  const ImageFrame& frame = source_.value();
  if (frame.image.empty()) return;  // no capture: the source lost its camera
  ++arrived_;
  missing_ += gaps_.add(frame);
  try {
    ops_->write(ops_->indexOf(frame), frame);
  } catch (const std::runtime_error&) {
    // SQLite failures (a full disk) and images that cannot be made local are
    // already on the error stream; they must not end the program, and the
    // disk-space guard stops the take. The take lacks the frame: counted.
    ++missing_;
  }
  const RecordTrackInfo& info = ops_->info();
  publishTrackMissing(info.take_uid, info.track_uid, missing_);
}

UID RecordTrackImpl::trackUid(const UID& take, const std::string& dataType, const std::string& trackType,
                              const Future_<std::string>& name) {
  std::ostringstream text;
  text << take << dataType << trackType;
  if (name.isReady()) text << name.value();
  return UID::fromText(text.str());
}

void RecordTrackImpl::start(const UID& take, const std::string& takeName, const std::string& format) {
  ops_.reset();
  gaps_.reset();
  arrived_ = 0;
  missing_ = 0;
  std::unique_ptr<RecordOps> ops = RecordOpsFactory::lookup(format, dataType_);
  if (!ops) return;
  RecordTrackInfo info;
  info.track_uid = trackUid(take, dataType_, trackType_, name_);
  info.take_uid = take;
  info.take_name = takeName;
  info.data_type = dataType_;
  info.track_type = trackType_;
  info.track_name = name_.isReady() ? name_.value() : std::string();
  if (ops->open(info, true)) ops_ = std::move(ops);
}
