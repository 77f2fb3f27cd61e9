/*
 * Builds the live screen's exposure instruments and the stored switches behind them. The
 * constructor adds two checkable toolbar buttons and the histogram panel, then sets up two
 * followers that share a Feed. The settings follower runs on changes of the present camera or open
 * device: it records whether a camera is there and its blending inputs, and empties the stage when
 * none is. The frame follower hands each raw frame, with those inputs and the chosen mode, to
 * SensorStatsStage. The stage's statistics flow back to the panel through a UI binding.
 */
#include "qt/screens/exposure_instruments.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QIcon>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include "core/async/function_future.h"
#include "core/camera/image_stream_future.h"
#include "core/camera/image_stream_vexa5u3mt9v022.h"
#include "core/camera/pano_blending_switch.h"
#include "core/gl/color_stage.h"
#include "core/pano/sensor_stats_stage.h"
#include "core/settings/settings_future.h"
#include "qt/bind/bind_enabled.h"
#include "qt/bind/future_assign.h"
#include "qt/bind/uibind_action.h"
#include "qt/bind/uibind_simple_combobox.h"
#include "qt/bind/uifunc.h"
#include "qt/screen/screen_init_call.h"
#include "qt/screens/histogram_panel.h"
#include "qt/screens/view_menu.h"

namespace {

// Keys under which the two switches and the chosen histogram mode are stored.
const char kHistogramsKey[] = "histograms_shown";
const char kClippingKey[] = "clipping_overlay_shown";
const char kModeKey[] = "histogram_mode";
// Between the Camera menu (100) and the File menu (1), so a View menu made
// here sits where viewers put it.
// After the View menu's Fit, 1:1 and Full Screen.
constexpr int kHistogramsOrder = kViewMenuOrder + 10;
// One step after Histograms, so the two entries stay next to each other in that order.
constexpr int kClippingOrder = kViewMenuOrder + 11;

// Seven grey bars stand on a baseline in row 29. Bar i starts at x = 3 + 4i, so the last one (i =
// 6) spans columns 27 to 29, and the baseline spans columns 2 to 29. Each bar ends in row 28, just
// above the baseline.
QIcon histogramsIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  const int heights[] = {6, 12, 20, 26, 18, 10, 5};
  for (int i = 0; i < 7; ++i) p.fillRect(3 + 4 * i, 29 - heights[i], 3, heights[i], QColor(60, 60, 60));
  p.fillRect(2, 29, 28, 1, QColor(60, 60, 60));
  return QIcon(pixmap);
}

// A grey rectangle with a red square inset in it.
QIcon clippingIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.fillRect(3, 6, 26, 20, QColor(90, 90, 90));
  p.fillRect(12, 9, 14, 14, QColor(255, 0, 0));
  return QIcon(pixmap);
}

// A click assigns the button's new checked state to `state`. The binding then keeps the check mark
// in step with later changes of `state` from any other writer. A state that is not ready shows
// unchecked.
QPushButton* toggleButton(QWidget* parent, const char* name, const QIcon& icon, const QString& tip,
                          const Future_<bool>& state) {
  auto* b = new QPushButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setIcon(icon);
  b->setIconSize(QSize(32, 32));
  b->setFlat(true);
  b->setCheckable(true);
  b->setToolTip(tip);
  uiFunc(b, state, [b, state] { b->setChecked(state.isReady() && state.value()); });
  QObject::connect(b, &QPushButton::clicked, b, [state](bool on) { assignFuture(state, on); });
  return b;
}

// Adds the Histograms and Clipping toggles to a window's View menu, bound to the same stored
// switches as the toolbar buttons.
void addViewEntries(QMainWindow* window) {
  bindToggleAction(window, kHistogramsOrder, kViewMenu, "Histograms", "", histogramsShown());
  bindToggleAction(window, kClippingOrder, kViewMenu, "Clipping", "", clippingShown());
}

// A namespace-scope object: it is constructed during static initialisation and hands
// addViewEntries to ScreenInitCall under this name.
ScreenInitCall viewEntriesInit("ExposureInstrumentsMenu", addViewEntries);

}  // namespace

// Both default to false while nothing is stored, so the panel starts hidden and the overlay off.
Future_<bool> histogramsShown() { return settingsFuture<bool>(kHistogramsKey, false); }
Future_<bool> clippingShown() { return settingsFuture<bool>(kClippingKey, false); }

// What the frame follower reads: the stitch settings of the camera on
// display (for the seams) while one is.
struct ExposureInstruments::Feed {
  // Blending inputs of the open device; default-constructed while no camera is present.
  CPUBlendingFilter::Inputs inputs;
  // True only when the chosen device is non-empty and an open device exists.
  bool present = false;
};

ExposureInstruments::ExposureInstruments(QWidget* screen, QBoxLayout* toolbar, QWidget* before,
                                         QBoxLayout* screenLayout, Future_<std::string> present,
                                         Future_<DeviceRef> open)
    : panel_(new HistogramPanel(screen)),
      stage_(std::make_unique<SensorStatsStage>()),
      feed_(std::make_shared<Feed>()) {
  const Future_<bool> shown = histogramsShown();
  // Both buttons go in front of `before`: the histograms button at its index and the clipping
  // button right after it. For example, `before` at index 3 gives buttons at 3 and 4, and pushes
  // `before` to 5.
  const int at = toolbar->indexOf(before);
  toolbar->insertWidget(at, toggleButton(screen, "histograms_button", histogramsIcon(),
                                         QStringLiteral("Histograms of the sensors (View, Histograms)"), shown));
  toolbar->insertWidget(at + 1, toggleButton(screen, "clipping_button", clippingIcon(),
                                             QStringLiteral("Paint what is at full scale (View, Clipping)"),
                                             clippingShown()));
  screenLayout->addWidget(panel_);
  HistogramPanel* panel = panel_;
  // Visibility follows the histograms switch; a switch that is not yet ready counts as off.
  uiFunc(panel, shown, [panel, shown] { panel->setVisible(shown.isReady() && shown.value()); });

  // Mode 0 is luminance and 1 the Bayer channels; the panel's mode box is bound to this stored
  // index.
  const Future_<int> mode = settingsFuture<int>(kModeKey, 0);
  new UIBindSimpleCombobox(panel->modeBox(), {}, mode);
  // The mode box follows whether the present device is a colour one.
  bindEnabled(panel, isColorDeviceFuture(present), {panel->modeBox()});

  SensorStatsStage* stage = stage_.get();
  std::shared_ptr<Feed> feed = feed_;
  settingsFollower_ = functionFuture({present, open}, [present, open, feed, stage] {
    const DeviceRef device = open.isReady() ? open.value() : DeviceRef();
    feed->present = present.isReady() && !present.value().empty() && device.get();
    // Blending inputs are fetched here once per device change. currentBlendSettings turns them
    // into settings for each frame.
    feed->inputs = feed->present ? streamBlendingInputs(device.get(), panoBlendingSwitch()) : CPUBlendingFilter::Inputs();
    // Clearing the stage when the camera goes away empties the panel instead of leaving the last
    // camera's statistics.
    if (!feed->present) stage->clear();
  });
  // The raw frames; the follower drops them at once while the panel is off.
  const Future_<ImageFrame> raw = makeRawFrameFuture(std::move(open));
  frameFollower_ = functionFuture({raw}, [raw, shown, mode, feed, stage] {
    // A frame is dropped unless a camera is present, a raw frame is ready and the panel is shown.
    // This keeps the stage idle while the panel is off.
    if (!feed->present || !raw.isReady() || !(shown.isReady() && shown.value())) return;
    // Any mode other than 1, including one not yet ready, falls back to luminance. For example, a
    // stored 2 gives HistogramMode::Luminance.
    const auto m = mode.isReady() && mode.value() == 1 ? HistogramMode::BayerChannels : HistogramMode::Luminance;
    stage->offer(raw.value(), currentBlendSettings(feed->inputs), m);
  }, false);
  const Future_<FrameStats> stats = stage_->stats();
  uiFunc(panel, stats, [panel, stats] {
    // Stats that are not ready clear the panel, so every sensor and seam shows a dash.
    if (stats.isReady())
      panel->showStats(stats.value());
    else
      panel->clearStats();
  });
}

// Stops the frame follower, which feeds the stage, before the follower that writes the Feed it
// reads.
ExposureInstruments::~ExposureInstruments() {
  frameFollower_.clear();
  settingsFollower_.clear();
}
