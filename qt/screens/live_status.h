#pragma once
// The live screen's part of the main window's status bar: the camera's
// delivered frame rate, the displayed frame rate and the captures missing in
// the last second (refreshed twice a second), the pixel probe (what lies
// under the mouse pointer on the canvas: sensor, raw coordinates, raw value
// and, for a colour picture, its colour) and the last snapshot's outcome.
// Shown while the screen is current. Main thread.

#include <QObject>
#include <QPointer>
#include <string>

#include "core/async/future.h"
#include "core/async/timers.h"
#include "core/color/cpu_color_proc.h"
#include "core/device/device_ref.h"
#include "core/image/image_frame.h"
#include "core/image/live_rates.h"

class Canvas3D;
class QLabel;
class QMainWindow;

class LiveStatus : public QObject {
  Q_OBJECT

 public:
  struct Sources {
    Future_<ImageFrame> delivered;  // every frame of the camera's stream
    Future_<ImageFrame> shown;      // the frame on screen, before the colour stage
    Future_<ImageFrame> displayed;  // the frame on screen, as drawn
    Future_<DeviceRef> device;      // the open camera
  };

  // Follows the canvas's first navigated view. Created in the screen's
  // context: its counting and refreshing stop while the screen is hidden.
  LiveStatus(Canvas3D* canvas, Sources sources);
  ~LiveStatus() override;

  // Puts the labels into `window`'s status bar (once) and shows them.
  void attach(QMainWindow* window);
  // Hides them (another screen is current).
  void detach();

  // The snapshot's outcome, kept until the next one.
  void showSnapshot(const std::string& text);

  // The texts as shown; empty before attach().
  QString ratesText() const;
  QString probeText() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refreshRates();
  void refreshProbe();

  Canvas3D* canvas_;
  Sources sources_;
  LiveRates rates_;
  FutureHandle countDelivered_;
  FutureHandle countDisplayed_;
  ScopedTimer refresh_;
  CPUColorProc colour_;
  bool pointerInside_ = false;
  int pointerX_ = 0, pointerY_ = 0;
  QPointer<QLabel> rates_label_;
  QPointer<QLabel> probe_label_;
  QPointer<QLabel> snapshot_label_;
};
