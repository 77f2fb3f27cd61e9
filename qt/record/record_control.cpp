#include "qt/record/record_control.h"

#include <QApplication>
#include <QMessageBox>
#include <algorithm>
#include <iostream>

#include "core/async/function_future.h"
#include "core/async/timers.h"
#include "core/record/file_system.h"
#include "core/record/record_clock.h"
#include "core/record/record_impl.h"
#include "core/record/record_ops.h"
#include "core/record/recordings_dir.h"
#include "core/settings/settings_future.h"
#include "qt/record/start_record_dialog.h"
#include "qt/record/take_texts.h"
#include "qt/record/take_operations.h"

namespace {

const char kDefaultTakeNameKey[] = "default_take_name";
const char kImageFormatKey[] = "record_imagef_format";
const char kDefaultTakeName[] = "Untitled";
const char kImageDataType[] = "imagef";
const char kOutOfSpaceTitle[] = "Out of disk space";
// How often a stopped take is checked for writes still on their way.
constexpr std::uint64_t kFinishCheckMicros = 100000;

std::string storedTakeName() {
  const std::string name = settingsFuture<std::string>(kDefaultTakeNameKey, kDefaultTakeName).value();
  return name.empty() ? kDefaultTakeName : name;
}

bool anyTrackOpen(const RecordImpl& recorder) {
  const auto& tracks = recorder.tracks();
  return std::any_of(tracks.begin(), tracks.end(), [](const auto& t) { return t->ops() != nullptr; });
}

}  // namespace

RecordControl& RecordControl::instance() {
  // Never destroyed: screens and their bindings may outlive static destruction.
  static RecordControl* control = new RecordControl;
  return *control;
}

RecordControl::RecordControl() {
  canStart_ = functionFuture({available_, recording_}, [available = available_, recording = recording_]() {
    return available.value() && !recording.value();
  });
  guard_ = functionFuture({freeSpace_}, [this] { onFreeSpace(); }, false);
}

void RecordControl::attach(RecordImpl* recorder, Future_<bool> canRecord, Future_<std::string> source) {
  recorder_ = recorder;
  canRecord_ = std::move(canRecord);
  canRecordWatch_ = functionFuture({canRecord_}, [this] {
    available_.set(recorder_ && canRecord_ && canRecord_.isReady() && canRecord_.value());
  });
  source_ = std::move(source);
  sourceWatch_.clear();
  if (source_) sourceWatch_ = functionFuture({source_}, [this] { onSourceChange(); }, false);
}

void RecordControl::detach(RecordImpl* recorder) {
  if (running_ == recorder) stop();
  if (recorder_ != recorder) return;
  recorder_ = nullptr;
  canRecordWatch_.clear();
  canRecord_.clear();
  sourceWatch_.clear();
  source_.clear();
  available_.set(false);
}

void RecordControl::setFreeSpaceQuery(FreeSpaceQuery query) { query_ = std::move(query); }

std::int64_t RecordControl::queryFreeSpace() const {
  const std::string dir = recordingsDir();
  return query_ ? query_(dir) : freeDiskSpace(dir);
}

void RecordControl::start(QWidget* parent) {
  if (!recorder_ || !available_.value() || isRecording()) return;

  // The directory is made first: a query of a folder that does not exist yet
  // would fail and refuse the very first take.
  makeDirectories(recordingsDir());
  const std::int64_t queried = queryFreeSpace();
  const std::uint64_t free = queried < 0 ? 0 : std::uint64_t(queried);
  std::cerr << "start record " << free << std::endl;
  if (free < kMinFreeBytes) {
    QMessageBox::critical(parent, kOutOfSpaceTitle,
                          "Cannot start recording since there is less than 1 GB of disk space left.");
    return;
  }

  std::vector<std::string> formats = RecordOpsFactory::formatsFor(kImageDataType);
  StartRecordDialog dialog(parent, storedTakeName(), formats,
                           settingsFuture<std::string>(kImageFormatKey, kRawFormat).value());
  if (dialog.exec() != QDialog::Accepted) return;
  // The screen may have lost its camera or gone while the dialog was open.
  if (!recorder_ || !available_.value() || isRecording()) return;
  const std::string name = dialog.takeName();
  const std::string format = dialog.format();
  writeSetting<std::string>(kDefaultTakeNameKey, name);
  writeSetting<std::string>(kImageFormatKey, format);

  // The take before may still be writing: its figures are what they are now.
  if (finishing_.value()) finish();
  parent_ = parent;
  running_ = recorder_;
  takeName_ = name;
  startMicros_ = recordNowMicros();
  elapsed_.set(0);
  outcome_.set(std::string());
  recordedSource_.set(source_ && source_.isReady() ? source_.value() : std::string());
  freeSpace_.set(free);
  recording_.set(true);
  const UID take = running_->start(name, {{kImageDataType, format}});
  take_.set(take);
  RecordImpl::startStatistics(take);
  std::cerr << "started record: " << name << std::endl;

  if (!anyTrackOpen(*running_)) {
    // Nothing can be written: a take that only looks like it records would
    // report success for a failure.
    stop();
    if (finishing_.value()) finish();
    outcome_.set(std::string());
    QMessageBox::critical(parent, "Start Recording",
                          QString("Cannot start recording: the take's files cannot be created in %1.")
                              .arg(QString::fromStdString(recordingsDir())));
    return;
  }
  statsSource_ = RecordImpl::stats(take_, recording_);
  statsFollow_ = functionFuture({statsSource_}, [this] {
    stats_.set(statsSource_.value());
    elapsed_.set(std::int64_t(recordNowMicros() - startMicros_));
  });
  watchFreeSpace();
}

void RecordControl::watchFreeSpace() {
  watchTimer_ = makeTimerFuture(kFreeSpaceWatchMicros);
  watch_ = functionFuture({watchTimer_}, [this] {
    if (!isRecording()) return;
    const std::int64_t free = queryFreeSpace();
    if (free >= 0) freeSpace_.set(std::uint64_t(free));
  }, false);
}

void RecordControl::onFreeSpace() {
  if (!isRecording() || stopRequested_ || freeSpace_.value() >= kMinFreeBytes) return;
  // The stop shows a box; a modal loop must not run inside this core step.
  stopRequested_ = true;
  QMetaObject::invokeMethod(qApp, [this] { stopForDiskSpace(); }, Qt::QueuedConnection);
}

void RecordControl::stopForDiskSpace() {
  stopRequested_ = false;
  if (!isRecording()) return;  // stopped meanwhile
  const UID take = take_.value();
  stop();
  QMessageBox::critical(parent_, kOutOfSpaceTitle,
                        "Recording stopped since there is less than 1 GB of disk space left.");
  openTakeForPlayback(take);
}

std::string RecordControl::sourceGoneText(const std::string& source) {
  return "The camera " + source + " went away, so the take stopped. What was recorded until then is kept.";
}

void RecordControl::onSourceChange() {
  if (!isRecording()) return;
  const std::string now = source_ && source_.isReady() ? source_.value() : std::string();
  const std::string recorded = recordedSource_.value();
  if (now == recorded) return;
  stop();
  QPointer<QWidget> parent = parent_;
  QMetaObject::invokeMethod(qApp, [parent, recorded] {
    QMessageBox::warning(parent, "Recording stopped", QString::fromStdString(sourceGoneText(recorded)));
  }, Qt::QueuedConnection);
}

void RecordControl::stop() {
  if (!isRecording()) return;
  watch_.clear();
  watchTimer_.clear();
  statsFollow_.clear();
  statsSource_.clear();
  if (running_) running_->stop();
  running_ = nullptr;
  recording_.set(false);
  recordedSource_.set(std::string());
  stats_.set(RecordStats());
  // The take's statistics stay until its pending writes are done: only
  // then are its stored, missing and dropped frames final.
  if (finishing_.value()) finish();
  finishingTake_ = take_.value();
  finishingName_ = takeName_;
  finishingMicros_ = std::int64_t(recordNowMicros() - startMicros_);
  finishing_.set(true);
  finishTimer_ = ScopedTimer(kFinishCheckMicros, [this] { checkFinished(); });
  checkFinished();
}

void RecordControl::checkFinished() {
  if (!finishing_.value()) return;
  const RecordStats s = takeStatistics(finishingTake_);
  if (s.active && s.pending > 0) {
    outcome_.set("Take '" + finishingName_ + "' is finishing: " + countText(s.pending) +
                 " frames still on their way to disk ...");
    return;
  }
  finish();
}

void RecordControl::finish() {
  finishTimer_.reset();
  const std::string text = takeSavedText(finishingName_, finishingMicros_, takeStatistics(finishingTake_));
  RecordImpl::stopStatistics(finishingTake_);
  finishing_.set(false);
  outcome_.set(text);
  std::cerr << text << std::endl;
}
