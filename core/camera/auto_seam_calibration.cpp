/*
 * Calibrates a camera's seams: frames come in through the device's image listener, a dedicated
 * thread searches the collected frames, and finish writes the findings to the panorama
 * calibration. The worker reports by posting to searched_, whose watcher calls finish. finish or
 * fail then sets done_, and fail does nothing once done_ is set, so the first outcome stands.
 */
#include "core/camera/auto_seam_calibration.h"

#include <algorithm>

#include "core/async/function_future.h"
#include "core/camera/image_stream_vexa5u3mt9v022.h"
#include "core/device/device.h"
#include "core/device/pano_calib.h"

using DeviceInterfaces::PanoCalibImpl;

int AutoSeamCalibration::Outcome::found() const {
  return int(std::count_if(seams.begin(), seams.end(), [](const Seam& s) { return s.finding.found; }));
}

AutoSeamCalibration::AutoSeamCalibration(DeviceRef device, int frames, std::uint64_t frameWaitMicros)
    : device_(std::move(device)), wanted_(std::max(1, frames)), done_(makeValueFuture(false)),
      searched_(makeValueFuture(false)) {
  if (!device_) {
    fail("no camera");
    return;
  }
  searchedWatch_ = functionFuture({searched_}, [this]() {
    if (searched_.value()) finish();
  }, false);
  device_->addImageListener(this);
  listening_ = true;
  // Left running once it fired (a timer removed from its own callback is
  // reported); fail() ignores later calls.
  timeout_ = ScopedTimer(frameWaitMicros, [this]() { fail("the camera sent too few pictures", false); });
}

AutoSeamCalibration::~AutoSeamCalibration() {
  stopListening();
  // The worker uses this object's members, so it must end before they are destroyed.
  if (worker_.joinable()) worker_.join();
  searchedWatch_.clear();
}

void AutoSeamCalibration::stopListening() {
  if (listening_) device_->removeImageListener(this);
  listening_ = false;
}

void AutoSeamCalibration::onImage(const ImageFrame& frame) {
  const int seen = seen_++;
  // Skips the first kSettleFrames frames, then keeps every kFrameStep-th: frame numbers
  // kSettleFrames, kSettleFrames + kFrameStep, and so on.
  if (seen < kSettleFrames || (seen - kSettleFrames) % kFrameStep != 0) return;
  frames_.push_back(frame);
  if (int(frames_.size()) < wanted_) return;
  // frames_ stops growing before the worker reads it.
  stopListening();
  timeout_.reset();
  const bool colour = colourFromDeviceName(device_->name());
  worker_ = std::thread([this, colour]() { search(colour); });
}

void AutoSeamCalibration::search(bool colour) {
  SeamSearch seams(colour);
  for (const ImageFrame& frame : frames_) {
    std::string error;
    if (!seams.addFrame(frame.image, error)) {
      searchError_ = error;
      break;
    }
  }
  // findings_ and searchError_ are written before the post, and finish reads them only after the
  // post arrives.
  if (searchError_.empty()) findings_ = seams.findings();
  searched_.post(true);
}

void AutoSeamCalibration::finish() {
  frames_.clear();
  if (!searchError_.empty()) return fail(searchError_);
  auto calib = getInterface<PanoCalibImpl>(device_.get());
  if (!calib) return fail("the camera has no panorama calibration");

  const int seams = std::min<int>(int(findings_.size()), 4);
  std::vector<int> current;
  for (int s = 0; s < seams; ++s)
    for (int c = 0; c < 2; ++c) {
      Future_<int> v = calib->value(s, c);
      // Two values per seam, overlap then y; a value that is not ready reads as 0.
      current.push_back(v && v.isReady() ? v.value() : 0);
    }
  const std::vector<int> next = apply(current, findings_);
  for (int s = 0; s < seams; ++s) {
    Seam seam{findings_[s], current[2 * s], current[2 * s + 1], next[2 * s], next[2 * s + 1]};
    for (int c = 0; c < 2; ++c)
      if (next[2 * s + c] != current[2 * s + c]) calib->setValue(s, c, next[2 * s + c]);
    outcome_.seams.push_back(seam);
  }
  done_.set(true);
}

void AutoSeamCalibration::fail(const std::string& error, bool stopTimer) {
  if (done_.value()) return;
  stopListening();
  if (stopTimer) timeout_.reset();
  outcome_.error = error;
  done_.set(true);
}

std::vector<int> AutoSeamCalibration::apply(const std::vector<int>& current, const std::vector<SeamFinding>& findings) {
  std::vector<int> next = current;
  const int seams = int(std::min(current.size() / 2, findings.size()));
  // From the reference picture leftwards: each y is relative to the next one.
  int nextY = 0;
  for (int s = seams - 1; s >= 0; --s) {
    if (findings[s].found) {
      next[2 * s] = findings[s].overlap;
      next[2 * s + 1] = findings[s].shift + nextY;
    }
    // A seam that was not found keeps its current values, and its y still feeds the seam before
    // it. Two found seams with shifts 3 and 5 give y 5 for seam 1 and 3 + 5 = 8 for seam 0.
    nextY = next[2 * s + 1];
  }
  return next;
}
