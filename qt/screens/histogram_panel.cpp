/*
 * Draws the histogram panel's widgets. HistogramPlot keeps a copy of the histograms it is given
 * and paints each one as a filled polygon in its own colour. HistogramPanel lays out a grid with a
 * plot and a clipped-share label per sensor, and a seam label between neighbours. showStats fills
 * them from a FrameStats; clearStats shows an empty one, so every field shows a dash.
 */
#include "qt/screens/histogram_panel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>

namespace {

// A single histogram is luminance and gets this light grey; several are Bayer channels and take
// kChannelColours in order.
const QColor kLuminanceColour(230, 230, 230);
// Red, green, blue as in SensorStats::histograms.
const QColor kChannelColours[3] = {QColor(255, 80, 80), QColor(80, 220, 80), QColor(90, 140, 255)};

// Two decimals: a share of 0.0125 gives "1.25 %".
QString percent(double share) { return QString::number(100.0 * share, 'f', 2) + QStringLiteral(" %"); }

}  // namespace

HistogramPlot::HistogramPlot(QWidget* parent) : QWidget(parent) {
  setMinimumSize(96, 56);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize HistogramPlot::sizeHint() const { return QSize(160, 72); }

void HistogramPlot::setHistograms(const std::vector<Histogram>& histograms) {
  histograms_ = histograms;
  update();
}

void HistogramPlot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(24, 24, 24));
  std::uint32_t top = 1;
  // The scale skips bins 0 and 255 and starts at 1, so an all-zero histogram never divides by
  // zero. End bins above `top` are capped at full height by the min below.
  for (const Histogram& h : histograms_) top = std::max(top, *std::max_element(h.begin() + 1, h.end() - 1));
  // One pixel is taken off so that bin 255 and the baseline land on the widget's last column and
  // row.
  const double w = width() - 1, h = height() - 1;
  // Not antialiased: the panel repaints several times a second on the main thread.
  QPolygonF curve(258);
  // 256 curve points plus two corners on the baseline, at x = 0 and x = w, close the polygon into
  // a filled area under the curve.
  curve[0] = QPointF(0, h);
  curve[257] = QPointF(w, h);
  for (std::size_t c = 0; c < histograms_.size(); ++c) {
    const QColor colour = histograms_.size() == 1 ? kLuminanceColour : kChannelColours[c % 3];
    for (int v = 0; v < 256; ++v)
      curve[v + 1] = QPointF(v * w / 255.0, h - h * std::min(1.0, double(histograms_[c][std::size_t(v)]) / top));
    QColor fill = colour;
    // Channels are filled more faintly than a lone luminance curve so the overlapping areas stay
    // visible through each other.
    fill.setAlpha(histograms_.size() == 1 ? 120 : 70);
    p.setPen(colour);
    p.setBrush(fill);
    p.drawPolygon(curve);
  }
}

HistogramPanel::HistogramPanel(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("histogram_panel"));
  setFrameShape(QFrame::StyledPanel);
  setFrameShadow(QFrame::Raised);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setVerticalSpacing(2);
  auto* header = new QHBoxLayout;
  header->addWidget(new QLabel(QStringLiteral("Histograms of the raw sensor pictures:"), this));
  mode_ = new QComboBox(this);
  mode_->setObjectName(QStringLiteral("histogram_mode"));
  mode_->addItems({QStringLiteral("Luminance"), QStringLiteral("Bayer channels")});
  mode_->setToolTip(QStringLiteral("A colour camera's samples as luminance or per colour filter"));
  header->addWidget(mode_);
  header->addStretch(1);
  // The header spans all 2·kSensors−1 columns, 9 for five sensors.
  grid->addLayout(header, 0, 0, 1, 2 * kSensors - 1);

  // Sensors in the even columns, the seams between them in the odd ones.
  for (int k = 0; k < kSensors; ++k) {
    auto* name = new QLabel(QStringLiteral("Sensor %1").arg(k + 1), this);
    name->setAlignment(Qt::AlignCenter);
    // Sensor k goes in column 2k: for kSensors = 5, that is columns 0, 2, 4, 6 and 8.
    grid->addWidget(name, 1, 2 * k);
    auto* plot = new HistogramPlot(this);
    plot->setObjectName(QStringLiteral("histogram_plot_%1").arg(k));
    grid->addWidget(plot, 2, 2 * k);
    plots_.push_back(plot);
    auto* clipped = new QLabel(this);
    clipped->setObjectName(QStringLiteral("clipped_label_%1").arg(k));
    clipped->setAlignment(Qt::AlignCenter);
    clipped->setToolTip(QStringLiteral("Share of the sensor's raw samples at 0 and at full scale (255)"));
    grid->addWidget(clipped, 3, 2 * k);
    clipped_.push_back(clipped);
    // Only sensor columns stretch, so the seam labels keep their natural width.
    grid->setColumnStretch(2 * k, 1);
  }
  for (int s = 0; s + 1 < kSensors; ++s) {
    auto* seam = new QLabel(this);
    seam->setObjectName(QStringLiteral("seam_label_%1").arg(s));
    seam->setAlignment(Qt::AlignCenter);
    seam->setToolTip(QStringLiteral("Mean brightness of the right sensor against the left one where they meet"));
    // Seam s sits in row 2 beside the plots, in column 2s+1, between sensors s and s+1.
    grid->addWidget(seam, 2, 2 * s + 1);
    seams_.push_back(seam);
  }
  // Starts empty so every label shows its dash text before the first statistics arrive.
  clearStats();
}

QString HistogramPanel::clippedText(const SensorStats* s) {
  // A missing sensor shows an en dash for both shares.
  if (!s) return QStringLiteral("at 0: \u2013  at 255: \u2013");
  return QStringLiteral("at 0: %1  at 255: %2").arg(percent(s->clippedLow), percent(s->clippedHigh));
}

QString HistogramPanel::seamText(int seam, const std::optional<double>& stepPercent) {
  // Seams are named one-based: seam 1 gives "S2–S3".
  const QString name = QStringLiteral("S%1\u2013S%2\n").arg(seam + 1).arg(seam + 2);
  if (!stepPercent) return name + QStringLiteral("\u2013");
  // A non-negative step gets an explicit plus, so 0 shows as "+0.0 %". A negative step carries its
  // own minus from the number, so −4.06 gives "-4.1 %".
  return name + QStringLiteral("%1%2 %").arg(*stepPercent >= 0 ? QStringLiteral("+") : QString())
                    .arg(*stepPercent, 0, 'f', 1);
}

void HistogramPanel::showStats(const FrameStats& stats) {
  for (int k = 0; k < kSensors; ++k) {
    // Sensors beyond stats.sensors get a null pointer, which clears their plot and shows dashes;
    // extra entries in stats are ignored.
    const SensorStats* s = std::size_t(k) < stats.sensors.size() ? &stats.sensors[std::size_t(k)] : nullptr;
    plots_[std::size_t(k)]->setHistograms(s ? s->histograms : std::vector<Histogram>{});
    clipped_[std::size_t(k)]->setText(clippedText(s));
  }
  for (int s = 0; s + 1 < kSensors; ++s) {
    // Likewise, a seam past the end of seamStepPercent shows a dash.
    const bool known = std::size_t(s) < stats.seamStepPercent.size();
    seams_[std::size_t(s)]->setText(seamText(s, known ? stats.seamStepPercent[std::size_t(s)] : std::nullopt));
  }
}

void HistogramPanel::clearStats() { showStats(FrameStats()); }
