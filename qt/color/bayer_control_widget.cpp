/*
 * Builds the colour control popup: a raw-output checkbox on top, one label-and-slider row per
 * integer colour setting, then a reset button spanning both columns. Each slider is bound to its
 * setting's future with a range from 0 to the row's maximum. All sliders and labels share one
 * enabled future derived from the raw setting. The checkbox writes the raw setting, and the reset
 * button posts every default through resetColorSettings.
 */
#include "qt/color/bayer_control_widget.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "core/async/function_future.h"
#include "qt/bind/future_assign.h"
#include "qt/bind/uibind_checkbox.h"
#include "qt/bind/uibind_int_slider.h"
#include "qt/bind/uibind_signal.h"
#include "qt/color/color_settings.h"

namespace {

// The object name lets the widget be looked up by name, for example with findChild.
QLabel* label(QWidget* parent, const char* name, const char* text) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setObjectName(name);
  return l;
}

QSlider* slider(QWidget* parent, const char* name) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setObjectName(name);
  return s;
}

}  // namespace

// Takes its futures from colorSettings(), so this panel edits the stored settings.
BayerControlWidget::BayerControlWidget(QWidget* parent) : BayerControlWidget(colorSettings(), parent) {}

BayerControlWidget::BayerControlWidget(const ColorSettingsFutures& settings, QWidget* parent)
    : QWidget(parent, Qt::Popup), settings_(settings) {
  setWindowTitle("Form");
  auto* vertical = new QVBoxLayout(this);
  vertical->setObjectName("verticalLayout");
  auto* grid = new QGridLayout;
  grid->setObjectName("gridLayout");
  vertical->addLayout(grid);

  // Created in the panel's established order; placed row by row below.
  QLabel* blueLabel = label(this, "blue_adjust_label", "Blue Adjust:");
  QLabel* redLabel = label(this, "red_adjust_label", "Red Adjust:");
  QLabel* greenLabel = label(this, "green_adjust_label", "Green Adjust:");
  QSlider* green = slider(this, "green_adjust_slider");
  auto* raw = new QCheckBox("Raw output", this);
  raw->setObjectName("raw_output_checkbox");
  QLabel* blackLabel = label(this, "black_level_label", "Black Level:");
  QSlider* gamma = slider(this, "gamma_slider");
  QLabel* gammaLabel = label(this, "gamma_label", "Gamma:");
  QSlider* black = slider(this, "black_level_slider");
  QSlider* red = slider(this, "red_adjust_slider");
  QSlider* blue = slider(this, "blue_adjust_slider");
  QSlider* brightness = slider(this, "brightness_slider");
  QLabel* brightnessLabel = label(this, "brightness_label", "Brightness:");
  auto* reset = new QPushButton("Reset to Defaults", this);
  reset->setObjectName("reset_button");

  grid->addWidget(raw, 0, 0, 1, 2);
  // Each value refers to a future inside the member settings_, not to a copy, so every row names
  // the futures this widget holds.
  const struct {
    QLabel* label;
    QSlider* slider;
    const Future_<int>& value;
    int maximum;
  } rows[] = {
      {blackLabel, black, settings_.blackLevel1k, 1000}, {brightnessLabel, brightness, settings_.brightness1k, 5000},
      {gammaLabel, gamma, settings_.gamma1k, 5000},      {redLabel, red, settings_.red1k, 2000},
      {greenLabel, green, settings_.green1k, 2000},      {blueLabel, blue, settings_.blue1k, 2000},
  };
  // The lambda captures rawValue by copy, so the enabled future outlives the constructor. It is
  // true while raw is not ready or is false; for example, sliders stay usable before the raw
  // setting has loaded.
  const Future_<bool> rawValue = settings_.raw;
  const Future_<bool> enabled =
      functionFuture({rawValue}, [rawValue]() { return !(rawValue.isReady() && rawValue.value()); });
  // Row 0 holds the checkbox, so slider rows start at 1; after the six rows, row is 7, where the
  // reset button goes.
  int row = 1;
  for (const auto& r : rows) {
    grid->addWidget(r.label, row, 0);
    grid->addWidget(r.slider, row, 1);
    // The label is passed so it follows the enabled state along with the slider; for example,
    // brightness runs from 0 to 5000 thousandths.
    new UIBindIntSlider(r.label, nullptr, r.slider, enabled, constantFuture(0), constantFuture(r.maximum), r.value);
    ++row;
  }
  grid->addWidget(reset, row, 0, 1, 2);
  new UIBindBoolCheckBox(raw, settings_.raw);
  // Captures a copy of settings_, so the handler does not depend on this widget's members.
  bindSignal(reset, "clicked()", [s = settings_]() { resetColorSettings(s); });
}
