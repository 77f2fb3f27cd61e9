#pragma once
// Automatic seam calibration of an opened camera. It takes a few of the raw
// frames the camera delivers (one in every kFrameStep after the first few,
// so that a moving scene shows different content), searches them on its own worker thread
// (SeamSearch) and writes what it found into the active preset of the
// camera's calibration (PanoCalibImpl::setValue): x as found, y chained
// from the reference picture (the last one), since a seam's y is the offset
// of its left picture from the reference. A seam that is not found keeps
// both values. Nothing is saved to the camera.
//
// Threads: created, used and destroyed on the main thread, which owns every
// field; the worker only reads the frames handed to it and posts its
// findings (postAssign). The destructor joins the worker.

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/async/timers.h"
#include "core/async/value_future.h"
#include "core/device/device_ref.h"
#include "core/device/image_events.h"
#include "core/pano/seam_search.h"

class AutoSeamCalibration : private ImageEvents {
 public:
  static constexpr int kFrames = 4;
  static constexpr int kFrameStep = 5;
  // Frames left out at the start: a camera just set up may still deliver a
  // picture or two taken before its set-up (unflipped sensors).
  static constexpr int kSettleFrames = 10;
  // A camera that sends too few pictures within this time ends the run.
  static constexpr std::uint64_t kFrameWaitMicros = 10000000;

  struct Seam {
    SeamFinding finding;
    int oldX = 0, oldY = 0;
    int newX = 0, newY = 0;  // as written (the old values when not found)
  };
  struct Outcome {
    std::string error;  // why the run failed; empty when it ran
    std::vector<Seam> seams;
    int found() const;
  };

  // Starts at once: listens to the device's frames.
  explicit AutoSeamCalibration(DeviceRef device, int frames = kFrames, std::uint64_t frameWaitMicros = kFrameWaitMicros);
  ~AutoSeamCalibration() override;
  AutoSeamCalibration(const AutoSeamCalibration&) = delete;
  AutoSeamCalibration& operator=(const AutoSeamCalibration&) = delete;

  // True once the run has ended (the calibration is updated by then).
  const Future_<bool>& done() const { return done_; }
  const Outcome& outcome() const { return outcome_; }

  // The calibration values (x0, y0, x1, y1, ...) after applying `findings`
  // to `current`: found seams take their overlap, and their y the shift plus
  // the next picture's new y (0 for the reference picture).
  static std::vector<int> apply(const std::vector<int>& current, const std::vector<SeamFinding>& findings);

 private:
  void onImage(const ImageFrame& frame) override;
  void stopListening();
  void search(bool colour);  // worker
  void finish();  // main thread, once the findings are in
  void fail(const std::string& error, bool stopTimer = true);

  DeviceRef device_;
  const int wanted_;
  bool listening_ = false;
  int seen_ = 0;
  std::vector<ImageFrame> frames_;
  ScopedTimer timeout_;
  ValueFuture_<bool> done_;
  Outcome outcome_;

  // Written by the worker before it posts `searched_`, read on the main
  // thread after that post has been applied.
  std::vector<SeamFinding> findings_;
  std::string searchError_;
  ValueFuture_<bool> searched_;
  FutureHandle searchedWatch_;
  std::thread worker_;
};
