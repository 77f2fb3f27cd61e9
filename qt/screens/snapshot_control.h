#pragma once
// The live screen's snapshot: a toolbar button (and Ctrl+Shift+S) that saves
// the frame on screen into <documents>/Ardix/Snapshots, named with the
// camera's serial number and the time: the raw stitched mosaic as PNG and,
// for a colour camera whose picture is shown in colour, the colour picture
// as displayed. The files are encoded and written on a worker; the outcome
// (the files, or why nothing was saved) goes to `report`. Main thread.

#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "core/async/future.h"
#include "core/image/image_frame.h"

class QPushButton;
class WorkerPool;

class SnapshotControl : public QObject {
  Q_OBJECT

 public:
  // `button` is the toolbar's snapshot button (parent of this object);
  // `shown` the frame on screen before the colour stage.
  SnapshotControl(QPushButton* button, Future_<ImageFrame> shown, Future_<std::string> device,
                  std::function<void(const std::string&)> report);
  ~SnapshotControl() override;

  // Saves the frame on screen now; false (reported) when there is none.
  bool take();
  // Snapshots handed to the worker and not finished yet.
  int pending() const { return pending_; }

 private:
  Future_<ImageFrame> shown_;
  Future_<std::string> device_;
  std::function<void(const std::string&)> report_;
  std::shared_ptr<WorkerPool> pool_;
  int pending_ = 0;
};

// A flat toolbar button with the snapshot icon and shortcut, named
// "snapshot_button".
QPushButton* makeSnapshotButton(QWidget* parent);
