#pragma once
// One recordable stream of a screen. The screen registers it with the
// recorder, connects its source and sets its owner; from then on every frame
// the source publishes while a take records is written. Main thread only.

#include <memory>
#include <string>

#include "core/async/future.h"
#include "core/async/uid.h"
#include "core/image/frame_gap_counter.h"
#include "core/image/image_frame.h"
#include "core/record/record_ops.h"

class RecordImpl;

class RecordTrackImpl {
 public:
  RecordTrackImpl(std::string dataType, std::string trackType, Future_<std::string> name);
  ~RecordTrackImpl();
  RecordTrackImpl(const RecordTrackImpl&) = delete;
  RecordTrackImpl& operator=(const RecordTrackImpl&) = delete;

  const std::string& dataType() const { return dataType_; }
  const std::string& trackType() const { return trackType_; }
  const Future_<std::string>& name() const { return name_; }

  // The frames to record; each notification of the source writes its frame.
  void setSource(Future_<ImageFrame> source);
  // Frames are written only while the owner is set.
  void setOwner(RecordImpl* owner) { owner_ = owner; }
  RecordImpl* owner() const { return owner_; }

  // Opens a track store for the take (no ops when the format has no factory
  // or the file cannot be created: the track then records nothing).
  void start(const UID& take, const std::string& takeName, const std::string& format);
  // Releases the store; its pending pixel writes still finish.
  void stop() { ops_.reset(); }
  // The open store while recording, else null.
  RecordOps* ops() const { return ops_.get(); }
  // Frames that reached the track during this take (stored or not), and the
  // captures missing from it so far (see RecordStats::missing).
  std::int64_t arrived() const { return arrived_; }
  std::int64_t missing() const { return missing_; }

  // take diagnostic form + data type + track type + name, hashed.
  static UID trackUid(const UID& take, const std::string& dataType, const std::string& trackType,
                      const Future_<std::string>& name);

 private:
  void onFrame();

  std::string dataType_;
  std::string trackType_;
  Future_<std::string> name_;
  std::unique_ptr<RecordOps> ops_;
  Future_<ImageFrame> source_;
  Future_<void> sourceWatch_;
  RecordImpl* owner_ = nullptr;
  FrameGapCounter gaps_;
  std::int64_t arrived_ = 0;
  std::int64_t missing_ = 0;
};
