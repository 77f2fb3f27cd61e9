/*
 * Shows the state of the shared RecordControl in the main window. It uses a permanent status bar
 * label for the running take's length and name, a stretching label for the last outcome text, and
 * a prefix on the window title. The constructor places both labels and ties refresh to the
 * control's recording, elapsed and outcome futures, so any change redoes all three at once.
 */
#include "qt/record/recording_indicator.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include "qt/bind/uifunc.h"
#include "qt/record/record_control.h"
#include "qt/record/take_texts.h"
#include "qt/screen/screen_container.h"

namespace {
const char kRecordMark[] = "\u25CF REC ";
const char kLiveStyle[] = "color: #c0392b; font-weight: bold;";
}  // namespace

std::string RecordingIndicator::indicatorText(std::int64_t micros, const std::string& name) {
  // kRecordMark, then the length, then two spaces and the name: 312,000,000 micros is 312 s, so a
  // take named "Lab run" reads "● REC 5:12  Lab run".
  return kRecordMark + durationText(micros) + "  " + name;
}

std::string RecordingIndicator::titleNote(std::int64_t micros) { return kRecordMark + durationText(micros); }

RecordingIndicator::RecordingIndicator(QMainWindow* window)
    : QObject(window), window_(window), live_(new QLabel), outcome_(new QLabel) {
  live_->setObjectName("recording_indicator");
  live_->setStyleSheet(kLiveStyle);
  outcome_->setObjectName("record_outcome_label");
  outcome_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QStatusBar* bar = window->statusBar();
  bar->setObjectName("statusbar");
  bar->addWidget(outcome_, 1);
  bar->addPermanentWidget(live_);
  RecordControl& control = RecordControl::instance();
  uiFunc(this, {control.recording(), control.elapsed(), control.outcome()}, [this] { refresh(); });
}

void RecordingIndicator::refresh() {
  RecordControl& control = RecordControl::instance();
  const bool recording = control.recording().value();
  const std::int64_t micros = control.elapsed().value();
  live_->setText(recording ? QString::fromStdString(indicatorText(micros, control.takeName())) : QString());
  live_->setVisible(recording);
  outcome_->setText(QString::fromStdString(control.outcome().value()));
  window_->statusBar()->setVisible(recording || !outcome_->text().isEmpty());
  // Without a ScreenContainer instance the title is left as it is.
  if (ScreenContainer* screens = ScreenContainer::instance())
    screens->setTitleNote(recording ? titleNote(micros) : std::string());
}
