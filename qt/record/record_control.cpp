/*
 * Wraps one TakeController and adds the recorder choice and the operator-facing parts. attach()
 * and detach() set the recorder and feed available_, which together with the controller's
 * recording state gives canStart_. start() checks space, runs the start dialog, checks again,
 * saves the chosen name and format, then starts the take. The controller reports stops through
 * onStop(), which queues the boxes onto the event loop, and showOutcome() re-runs on each change
 * of the controller's stopped take to fill outcome_.
 */
#include "qt/record/record_control.h"

#include <QApplication>
#include <QMessageBox>

#include "core/async/function_future.h"
#include "core/record/record_impl.h"
#include "core/record/record_log.h"
#include "core/record/record_ops.h"
#include "core/record/recordings_dir.h"
#include "core/settings/settings_future.h"
#include "qt/record/start_record_dialog.h"
#include "qt/record/take_operations.h"
#include "qt/record/take_texts.h"

namespace {

const char kDefaultTakeNameKey[] = "default_take_name";
const char kImageFormatKey[] = "record_imagef_format";
const char kDefaultTakeName[] = "Untitled";
const char kImageDataType[] = "imagef";
const char kOutOfSpaceTitle[] = "Out of disk space";

std::string storedTakeName() {
  // A stored empty name falls back to "Untitled", so the dialog never proposes an empty name.
  const std::string name = settingsFuture<std::string>(kDefaultTakeNameKey, kDefaultTakeName).value();
  return name.empty() ? kDefaultTakeName : name;
}

}  // namespace

RecordControl& RecordControl::instance() {
  // Never destroyed: screens and their bindings may outlive static destruction.
  static RecordControl* control = new RecordControl;
  return *control;
}

RecordControl::RecordControl() {
  Future_<bool> recording = controller_.recording();
  // Recomputed whenever available_ or the recording state changes.
  canStart_ = functionFuture({available_, recording}, [available = available_, recording]() {
    return available.value() && !recording.value();
  });
  controller_.setStopHandler([this](const StoppedTake& stopped) { onStop(stopped); });
  // The handle keeps the function alive; showOutcome re-runs whenever the stopped take changes.
  outcomeFollow_ = functionFuture({controller_.stopped()}, [this] { showOutcome(); }, false);
}

void RecordControl::attach(RecordImpl* recorder, Future_<bool> canRecord, Future_<std::string> source) {
  recorder_ = recorder;
  canRecord_ = std::move(canRecord);
  canRecordWatch_ = functionFuture({canRecord_}, [this] {
    // Example: a recorder whose canRecord future is not ready yet counts as unavailable.
    available_.set(recorder_ && canRecord_ && canRecord_.isReady() && canRecord_.value());
  });
  source_ = std::move(source);
}

void RecordControl::detach(RecordImpl* recorder) {
  // Stops a take this recorder runs even when a later recorder has since attached; only the
  // attached one is forgotten below.
  if (controller_.recorder() == recorder) stop();
  if (recorder_ != recorder) return;
  recorder_ = nullptr;
  canRecordWatch_.clear();
  canRecord_.clear();
  source_.clear();
  available_.set(false);
}

void RecordControl::setFreeSpaceQuery(TakeController::FreeSpaceQuery query) {
  controller_.setFreeSpaceQuery(std::move(query));
}

void RecordControl::start(QWidget* parent) {
  if (!recorder_ || !available_.value() || isRecording()) return;

  const std::uint64_t free = controller_.checkFreeSpace();
  LUMARO_INFO(lcRecord) << "start record " << free;
  // The box names the 1 GB threshold enoughSpace applies.
  if (!TakeController::enoughSpace(free)) {
    QMessageBox::critical(parent, kOutOfSpaceTitle,
                          "Cannot start recording since there is less than 1 GB of disk space left.");
    return;
  }

  std::vector<std::string> formats = RecordOpsFactory::formatsFor(kImageDataType);
  StartRecordDialog dialog(parent, storedTakeName(), formats,
                           settingsFuture<std::string>(kImageFormatKey, kRawFormat).value());
  // Cancelling leaves both settings untouched.
  if (dialog.exec() != QDialog::Accepted) return;
  // The screen may have lost its camera or gone while the dialog was open.
  if (!recorder_ || !available_.value() || isRecording()) return;
  const std::string name = dialog.takeName();
  const std::string format = dialog.format();
  // Saved before the start, so the next dialog proposes them even when the start fails.
  writeSetting<std::string>(kDefaultTakeNameKey, name);
  writeSetting<std::string>(kImageFormatKey, format);

  // Remembered for the boxes onStop may show during this take.
  parent_ = parent;
  const bool started = controller_.start(*recorder_, name, {{kImageDataType, format}}, source_);
  // A new take has no outcome yet (the one before may just have finished).
  outcome_.set(std::string());
  if (!started) {
    QMessageBox::critical(parent, "Start Recording",
                          QString("Cannot start recording: the take's files cannot be created in %1.")
                              .arg(QString::fromStdString(recordingsDir())));
  }
}

void RecordControl::stop() { controller_.stop(); }

void RecordControl::onStop(const StoppedTake& stopped) {
  // The boxes run a modal loop, which must not run inside this core step.
  QPointer<QWidget> parent = parent_;
  if (stopped.reason == TakeStop::LowDiskSpace) {
    // The take is captured by value, so the queued box and playback do not depend on the
    // StoppedTake outliving this call.
    QMetaObject::invokeMethod(qApp, [parent, take = stopped.take] {
      QMessageBox::critical(parent, kOutOfSpaceTitle,
                            "Recording stopped since there is less than 1 GB of disk space left.");
      openTakeForPlayback(take);
    }, Qt::QueuedConnection);
  } else if (stopped.reason == TakeStop::SourceGone) {
    QMetaObject::invokeMethod(qApp, [parent, recorded = stopped.source] {
      QMessageBox::warning(parent, "Recording stopped", QString::fromStdString(sourceGoneText(recorded)));
    }, Qt::QueuedConnection);
  }
}

std::string RecordControl::sourceGoneText(const std::string& source) {
  return "The camera " + source + " went away, so the take stopped. What was recorded until then is kept.";
}

void RecordControl::showOutcome() {
  const StoppedTake& s = controller_.stopped().value();
  // A finished take gets the saved line; one still writing gets the pending count; otherwise
  // outcome_ keeps its value.
  if (s.finished) {
    const std::string text = takeSavedText(s.name, s.micros, s.stats);
    outcome_.set(text);
    LUMARO_INFO(lcRecord) << text;
  } else if (s.stats.active && s.stats.pending > 0) {
    outcome_.set("Take '" + s.name + "' is finishing: " + countText(s.stats.pending) +
                 " frames still on their way to disk ...");
  }
}
