/*
 * Keeps the live screen's status-bar labels up to date. Two followers count frames into LiveRates
 * as they arrive: every frame of the camera's stream, and drawn frames only when they are
 * non-empty. A timer rewrites the rates text and the probe twice a second. The canvas event filter
 * also refreshes the probe on each mouse move or leave. The labels are created on the first
 * attach, so every refresh does nothing until then, and they are hidden rather than removed on
 * detach.
 */
#include "qt/screens/live_status.h"

#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QStatusBar>

#include "core/async/clock.h"
#include "core/async/function_future.h"
#include "core/camera/image_stream_vexa5u3mt9v022.h"
#include "core/device/device.h"
#include "core/gl/color_stage.h"
#include "qt/canvas/canvas3d.h"
#include "qt/canvas/canvas_pick.h"
#include "qt/canvas/std_2d_navigation.h"
#include "qt/color/color_settings.h"
#include "qt/screens/pixel_probe.h"

namespace {

constexpr std::uint64_t kRefreshMicros = 500000;

// Where the open camera's stream puts each sensor now; empty for a device
// without one.
StitchLayout currentLayout(const Future_<DeviceRef>& device) {
  // No device yet, or a null one, gives an empty layout.
  if (!device.isReady() || !device.value()) return {};
  auto stream = getInterface<DeviceInterfaces::ImageStreamImpl>(device.value().get());
  // Only this camera's stream exposes a layout; the cast yields null for any other stream type,
  // and the layout comes back empty.
  auto* camera = dynamic_cast<ImageStream_vexa5u3mt9v022*>(stream.get());
  return camera ? camera->currentLayout() : StitchLayout();
}

// Parentless until attach() adds it to the status bar, which reparents it.
QLabel* statusLabel(const char* name) {
  auto* label = new QLabel;
  label->setObjectName(name);
  return label;
}

}  // namespace

LiveStatus::LiveStatus(Canvas3D* canvas, Sources sources) : canvas_(canvas), sources_(std::move(sources)) {
  FutureImpl* delivered = sources_.delivered.get();
  countDelivered_ = functionFuture({sources_.delivered}, [this, delivered] {
    // Each delivered frame is passed to rates_ with the clock's current time in microseconds.
    if (delivered->isReady()) rates_.delivered(*static_cast<ImageFrame*>(delivered->value()), nowMicros());
  }, false);
  FutureImpl* displayed = sources_.displayed.get();
  countDisplayed_ = functionFuture({sources_.displayed}, [this, displayed] {
    // Empty drawn frames are not counted as displayed.
    if (displayed->isReady() && !static_cast<ImageFrame*>(displayed->value())->image.empty())
      rates_.displayed(nowMicros());
  }, false);
  // The probe follows the live picture under a resting pointer too.
  refresh_ = ScopedTimer(kRefreshMicros, [this] {
    refreshRates();
    refreshProbe();
  });
  // Without this filter, the probe would update only on the timer, at a pointer position that
  // never changes.
  canvas_->installEventFilter(this);
}

LiveStatus::~LiveStatus() {
  // The labels belong to the status bar, which may outlive this screen.
  delete rates_label_;
  delete probe_label_;
  delete snapshot_label_;
}

void LiveStatus::attach(QMainWindow* window) {
  if (!window) return;
  // Labels are made and added only on the first attach. Later calls just show them again, so
  // repeated shown() calls never add duplicates.
  if (!rates_label_) {
    QStatusBar* bar = window->statusBar();
    probe_label_ = statusLabel("probe_label");
    snapshot_label_ = statusLabel("snapshot_label");
    rates_label_ = statusLabel("rates_label");
    bar->addWidget(probe_label_);
    // Stretch 1 lets the snapshot text take the spare width; the rates label is permanent, at the
    // right.
    bar->addWidget(snapshot_label_, 1);
    bar->addPermanentWidget(rates_label_);
  }
  for (QLabel* l : {rates_label_.data(), probe_label_.data(), snapshot_label_.data()}) l->show();
  // A status bar made after its window was shown starts hidden.
  window->statusBar()->show();
  // Fills in the rates at once rather than waiting up to half a second for the timer.
  refreshRates();
}

void LiveStatus::detach() {
  // The QPointers are null before the first attach or after the status bar has deleted the labels;
  // hence the checks.
  for (QLabel* l : {rates_label_.data(), probe_label_.data(), snapshot_label_.data()})
    if (l) l->hide();
}

void LiveStatus::showSnapshot(const std::string& text) {
  if (snapshot_label_) snapshot_label_->setText(QString::fromStdString(text));
}

QString LiveStatus::ratesText() const { return rates_label_ ? rates_label_->text() : QString(); }
QString LiveStatus::probeText() const { return probe_label_ ? probe_label_->text() : QString(); }

bool LiveStatus::eventFilter(QObject* watched, QEvent* event) {
  if (watched == canvas_) {
    if (event->type() == QEvent::MouseMove) {
      const auto* move = static_cast<QMouseEvent*>(event);
      pointerInside_ = true;
      pointerX_ = move->pos().x();
      pointerY_ = move->pos().y();
      refreshProbe();
    } else if (event->type() == QEvent::Leave) {
      pointerInside_ = false;
      refreshProbe();
    }
  }
  // The event always passes on; the filter only watches.
  return QObject::eventFilter(watched, event);
}

void LiveStatus::refreshRates() {
  if (!rates_label_) return;
  const LiveRateFigures f = rates_.lastSecond(nowMicros());
  rates_label_->setText(QStringLiteral("Camera %1 fps  Shown %2 fps  Missing %3")
                            .arg(f.delivered)
                            .arg(f.displayed)
                            .arg(f.missing));
}

void LiveStatus::refreshProbe() {
  if (!probe_label_) return;
  QString text;
  int view = 0;
  auto navigator = canvas_->navigator(&view);
  const ImageFrame* shown = sources_.shown.isReady() ? sources_.shown.valuePtr() : nullptr;
  int x = 0, y = 0;
  // The text stays empty, which clears the probe, unless four things hold: the pointer is over the
  // canvas, the view's viewport is known, a non-empty frame is shown, and picturePixelAt maps the
  // pointer to a pixel of that frame, filling x and y.
  if (pointerInside_ && navigator && navigator->viewportKnown() && shown && !shown->image.empty() &&
      picturePixelAt(canvas_->viewRect(view), navigator->displayedWindow(), shown->image.width(),
                     shown->image.height(), pointerX_, pointerY_, x, y)) {
    // Probes the frame as shown before the colour stage, with the camera's current layout and
    // colour settings.
    text = ::probeText(probeMosaic(*shown, x, y, currentLayout(sources_.device), currentColorParams(colorSettings()),
                                 colour_));
  }
  probe_label_->setText(text);
}
