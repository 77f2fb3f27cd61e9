/*
 * Binds a record button and its status label to the process-wide RecordControl. The constructor
 * attaches the recorder with its camera futures, and the destructor detaches it. The recording
 * future drives the button's icon and tooltip. The recording, stats, free-space and elapsed
 * futures together drive the label's text, colour, tooltip and visibility. A click stops a running
 * take or starts one for the button's window, and statusText and lossText build the label strings
 * from a RecordStats.
 */
#include "qt/record/uibind_record_button.h"

#include <QAbstractButton>
#include <QIcon>
#include <QLabel>
#include <cstdio>

#include "qt/bind/uifunc.h"
#include "qt/record/record_control.h"
#include "qt/record/size_text.h"
#include "qt/record/take_texts.h"

namespace {
// The warning colour of a take that lacks frames.
const char kLossStyle[] = "color: #c0392b;";
}  // namespace

UIBindRecordButton::UIBindRecordButton(QAbstractButton* button, QLabel* label, RecordImpl* recorder,
                                       Future_<bool> canRecord, Future_<std::string> source)
    : QObject(button), button_(button), recorder_(recorder) {
  RecordControl& control = RecordControl::instance();
  control.attach(recorder, std::move(canRecord), std::move(source));
  Future_<bool> recording = control.recording();
  uiFunc(this, recording, [button, recording]() {
    button->setIcon(QIcon(recording.value() ? QStringLiteral(":graphics/stop.png")
                                            : QStringLiteral(":graphics/record.png")));
    button->setToolTip(recording.value() ? QStringLiteral("Stop recording") : QStringLiteral("Start recording"));
  });
  Future_<RecordStats> stats = control.stats();
  Future_<std::uint64_t> free = control.freeSpace();
  Future_<std::int64_t> elapsed = control.elapsed();
  // Whenever recording is false the text is empty, which hides the label and clears its colour and
  // tooltip.
  uiFunc(label, {recording, stats, free, elapsed}, [label, recording, stats, free, elapsed]() {
    const std::string text =
        recording.value() ? statusText(stats.value(), free.value(), elapsed.value()) : std::string();
    label->setText(QString::fromStdString(text));
    label->setStyleSheet(!text.empty() && hasLosses(stats.value()) ? kLossStyle : "");
    // The whole line again (a narrow window cuts the label), and what the
    // counts mean.
    label->setToolTip(QString::fromStdString(text.empty() ? std::string() : text + "\n" + lossText(stats.value())));
    label->setVisible(!text.empty());
  });
  connect(button, &QAbstractButton::clicked, this, &UIBindRecordButton::clicked);
}

// Pairs with the attach in the constructor; recorder_ is kept only for this call.
UIBindRecordButton::~UIBindRecordButton() { RecordControl::instance().detach(recorder_); }

void UIBindRecordButton::clicked() {
  RecordControl& control = RecordControl::instance();
  // Decides by the same recording value that sets the icon, so the action matches what the button
  // shows.
  if (control.recording().value())
    control.stop();
  else
    control.start(button_->window());
}

std::string UIBindRecordButton::statusText(const RecordStats& stats, std::uint64_t freeBytes, std::int64_t micros) {
  // An empty result makes the label callback hide the line.
  if (!stats.active) return std::string();
  char rate[32];
  // Divides the rate by 2^20 and prints one decimal: 32,715,571 gives "31.2".
  std::snprintf(rate, sizeof rate, "%.1f", stats.rate / 1048576.0);
  // The losses on a line of their own, so a window of the default width
  // shows them whole.
  return "RECORDING: " + durationText(micros) + ", " + countText(stats.frames) + " frames stored\n" +
         countText(stats.missing) + " missing, " + countText(stats.drops) + " dropped\n" + sizeText(stats.bytes) +
         " written, " + sizeText(freeBytes) + " disk remaining, " + rate + " MB/s, " + countText(stats.pending) +
         " pending frames";
}

std::string UIBindRecordButton::lossText(const RecordStats& stats) {
  return "Missing: " + countText(stats.missing) + " captures that never reached the take. Dropped: " +
         countText(stats.drops) + " frames the disk could not take in time.";
}
