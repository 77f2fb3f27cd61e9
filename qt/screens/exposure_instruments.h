#pragma once
// The live screen's exposure instruments: the histogram panel (histograms,
// clipped shares and seam steps of the raw sensor pictures) and the
// clipping overlay of the picture, each switched by a View menu entry and
// a toolbar button ("Histograms", "Clipping"; both remembered). The panel
// takes the camera's raw frames only while it is shown, and the statistics
// are computed off the main thread (SensorStatsStage). Main thread.

#include <memory>
#include <string>

#include "core/async/future.h"
#include "core/device/device_ref.h"

class HistogramPanel;
class QBoxLayout;
class QWidget;
class SensorStatsStage;

// The stored switches, shared by the menu, the buttons and every screen.
Future_<bool> histogramsShown();
Future_<bool> clippingShown();

class ExposureInstruments {
 public:
  // Adds the two buttons to `toolbar` in front of `before`, and the panel
  // to `screenLayout` under the picture. `present`: the chosen camera while
  // it is there (empty otherwise); `open`: its device. Call inside the
  // screen's context: the raw frames follow it.
  ExposureInstruments(QWidget* screen, QBoxLayout* toolbar, QWidget* before, QBoxLayout* screenLayout,
                      Future_<std::string> present, Future_<DeviceRef> open);
  ~ExposureInstruments();
  ExposureInstruments(const ExposureInstruments&) = delete;
  ExposureInstruments& operator=(const ExposureInstruments&) = delete;

  HistogramPanel* panel() const { return panel_; }
  const SensorStatsStage& stage() const { return *stage_; }

 private:
  struct Feed;
  HistogramPanel* panel_;  // owned by the screen
  std::unique_ptr<SensorStatsStage> stage_;
  std::shared_ptr<Feed> feed_;
  FutureHandle settingsFollower_;
  FutureHandle frameFollower_;
};
