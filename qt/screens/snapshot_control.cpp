/*
 * Saves the frame on screen as snapshot files off the main thread. take() builds a request from
 * the shown frame, the device's serial, the current time and the colour settings. It submits the
 * request to a one-thread, low-priority pool, whose completion reports the outcome through
 * report_. pending_ counts writes that have been submitted but not yet reported.
 */
#include "qt/screens/snapshot_control.h"

#include <QPushButton>

#include "core/async/clock.h"
#include "core/async/worker_pool.h"
#include "core/color/color_camera.h"
#include "core/device/device.h"
#include "core/export/snapshot_files.h"
#include "core/gl/color_stage.h"
#include "qt/color/color_settings.h"

namespace {

// One low-priority writer per control, stopped with it (so no completion
// outlives it): snapshots are rare, and the live picture comes first.
std::shared_ptr<WorkerPool> snapshotPool() {
  WorkerPool::Options options(1, "snapshot");
  options.lowPriority = true;
  return std::make_shared<WorkerPool>(options);
}

std::string savedText(const SnapshotResult& result) {
  // No files means the write failed, and the result's error is shown. Otherwise every file name is
  // listed, separated by commas.
  if (result.files.empty()) return "Snapshot not saved: " + result.error;
  std::string text = "Snapshot saved: ";
  for (std::size_t i = 0; i < result.files.size(); ++i) text += (i ? ", " : "") + result.files[i];
  return text;
}

}  // namespace

QPushButton* makeSnapshotButton(QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setObjectName("snapshot_button");
  button->setFlat(true);
  button->setIcon(QIcon(":/graphics/snapshot.png"));
  button->setIconSize(QSize(32, 32));
  button->setShortcut(QKeySequence("Ctrl+Shift+S"));
  button->setToolTip("Save the picture on screen (Ctrl+Shift+S)");
  return button;
}

SnapshotControl::SnapshotControl(QPushButton* button, Future_<ImageFrame> shown, Future_<std::string> device,
                                 std::function<void(const std::string&)> report)
    : QObject(button),
      shown_(std::move(shown)),
      device_(std::move(device)),
      report_(std::move(report)),
      pool_(snapshotPool()) {
  connect(button, &QPushButton::clicked, this, [this] { take(); });
}

SnapshotControl::~SnapshotControl() = default;

bool SnapshotControl::take() {
  // A future that is not ready, or an empty image, is reported and returns false without
  // submitting anything.
  const ImageFrame* frame = shown_.isReady() ? shown_.valuePtr() : nullptr;
  if (!frame || frame->image.empty()) {
    report_("Snapshot not saved: no picture on screen");
    return false;
  }
  SnapshotRequest request;
  request.dir = snapshotsDir();
  // Names the files after the device while its future is ready, and otherwise after the frame's
  // source.
  const std::string device = device_.isReady() ? device_.value() : frame->source;
  request.baseName = snapshotBaseName(deviceSerial(device), nowMicros());
  request.raw = frame->image;  // frames are never changed once handed on
  request.params = currentColorParams(colorSettings());
  // Colour files are made only for a mosaic that needs demosaicing, and only while the colour
  // settings are not set to raw.
  request.colour = frameNeedsDemosaic(*frame) && !request.params.raw;
  ++pending_;
  report_("Saving snapshot ...");
  // The task captures the request by value. The completion decrements pending_ and then reports
  // the outcome.
  pool_->submit([request] { return writeSnapshot(request); },
                [this](int, SnapshotResult result) {
                  --pending_;
                  report_(savedText(result));
                });
  return true;
}
