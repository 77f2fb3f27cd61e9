#pragma once
// UIBindPopupBayerControls: the screen's Bayer button opens the colour
// control panel below itself. The button is enabled only while the current
// device is a colour camera. Each click replaces the previous panel by a new
// one, kept inside the available area of the screen (see
// qt/bind/popup_placement.h). Main thread.

#include <QObject>
#include <QPointer>

#include "core/async/future.h"

class QAbstractButton;
class QWidget;

class UIBindPopupBayerControls : public QObject {
  Q_OBJECT

 public:
  // A child of `button`.
  UIBindPopupBayerControls(QAbstractButton* button, Future_<bool> isColour);

  // The panel opened by the last click, if it still exists.
  QWidget* panel() const { return panel_; }

 private slots:
  void clicked();

 private:
  QAbstractButton* button_;
  QPointer<QWidget> panel_;
};
