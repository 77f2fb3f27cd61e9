#pragma once
// The exposure panel of the live screen: one histogram per sensor with the
// shares of its samples clipped at 0 and at full scale beneath it, and
// between neighbouring sensors the brightness step across their seam. A
// combo box picks luminance or the Bayer channels (colour cameras only).
// It shows what it is given; sensor_stats_stage.h computes it. Main thread.

#include <QFrame>
#include <vector>

#include "core/pano/sensor_stats.h"

class QComboBox;
class QGridLayout;
class QLabel;

// One sensor's histograms, drawn as curves scaled to the highest bin
// between the two ends (clipped samples would flatten everything else).
class HistogramPlot : public QWidget {
 public:
  explicit HistogramPlot(QWidget* parent = nullptr);
  void setHistograms(const std::vector<Histogram>& histograms);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<Histogram> histograms_;
};

class HistogramPanel : public QFrame {
  Q_OBJECT

 public:
  static constexpr int kSensors = 5;

  explicit HistogramPanel(QWidget* parent = nullptr);

  // Shows `stats`; sensors or seams it lacks show no value.
  void showStats(const FrameStats& stats);
  // Shows no values (no camera).
  void clearStats();

  // "histogram_mode": 0 luminance, 1 Bayer channels.
  QComboBox* modeBox() const { return mode_; }

  // "at 0: 0.00 %  at 255: 1.25 %"; "–" for an absent value.
  static QString clippedText(const SensorStats* s);
  // "S2–S3\n+4.1 %".
  static QString seamText(int seam, const std::optional<double>& stepPercent);

 private:
  QComboBox* mode_;
  std::vector<HistogramPlot*> plots_;
  std::vector<QLabel*> clipped_;
  std::vector<QLabel*> seams_;
};
