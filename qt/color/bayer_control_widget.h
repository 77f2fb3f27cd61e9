#pragma once
// BayerControlWidget: the colour control panel, a popup with a slider per
// colour setting, the raw-output switch and "Reset to Defaults". Every
// slider and its label are enabled only while raw output is off. Main
// thread.

#include <QWidget>

#include "core/gl/color_stage.h"

class BayerControlWidget : public QWidget {
  Q_OBJECT

 public:
  // Bound to the stored colour settings.
  explicit BayerControlWidget(QWidget* parent = nullptr);
  // Bound to the given futures (they must be value futures).
  BayerControlWidget(const ColorSettingsFutures& settings, QWidget* parent);

 private:
  ColorSettingsFutures settings_;
};
