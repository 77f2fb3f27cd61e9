#include "qt/record/uibind_record_button.h"

#include <QAbstractButton>
#include <QIcon>
#include <QLabel>
#include <cstdio>

#include "qt/bind/uifunc.h"
#include "qt/record/record_control.h"
#include "qt/record/size_text.h"

UIBindRecordButton::UIBindRecordButton(QAbstractButton* button, QLabel* label, RecordImpl* recorder,
                                       Future_<bool> canRecord)
    : QObject(button), button_(button), recorder_(recorder) {
  RecordControl& control = RecordControl::instance();
  control.attach(recorder, std::move(canRecord));
  Future_<bool> recording = control.recording();
  uiFunc(this, recording, [button, recording]() {
    button->setIcon(QIcon(recording.value() ? QStringLiteral(":graphics/stop.png")
                                            : QStringLiteral(":graphics/record.png")));
    button->setToolTip(recording.value() ? QStringLiteral("Stop recording") : QStringLiteral("Start recording"));
  });
  Future_<RecordStats> stats = control.stats();
  Future_<std::uint64_t> free = control.freeSpace();
  uiFunc(label, {recording, stats, free}, [label, recording, stats, free]() {
    const std::string text = recording.value() ? statusText(stats.value(), free.value()) : std::string();
    label->setText(QString::fromStdString(text));
    // The whole line again (a narrow window cuts the label), and what the
    // take lacks.
    label->setToolTip(QString::fromStdString(text.empty() ? std::string() : text + "\n" + missingText(stats.value())));
    label->setVisible(!text.empty());
  });
  connect(button, &QAbstractButton::clicked, this, &UIBindRecordButton::clicked);
}

UIBindRecordButton::~UIBindRecordButton() { RecordControl::instance().detach(recorder_); }

void UIBindRecordButton::clicked() {
  RecordControl& control = RecordControl::instance();
  if (control.recording().value())
    control.stop();
  else
    control.start(button_->window());
}

std::string UIBindRecordButton::statusText(const RecordStats& stats, std::uint64_t freeBytes) {
  if (!stats.active) return std::string();
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.1f", stats.rate / 1048576.0);
  return "RECORDING: " + sizeText(stats.bytes) + " written, " + sizeText(freeBytes) + " disk remaining\n" + rate +
         " MB/s, " + std::to_string(stats.pending) + " pending frames, " + std::to_string(stats.drops) +
         " dropped frames";
}

std::string UIBindRecordButton::missingText(const RecordStats& stats) {
  return "Captures missing from the take: " + std::to_string(stats.missing) +
         " (lost before reaching the recorder, or not stored)";
}
