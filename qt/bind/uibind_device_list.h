#pragma once
// UIBindDeviceList: a combo box listing devices (by device path) and bound to
// the selected device's path.
//
// The list is refilled in place; an empty list shows the one item
// "No Devices Found". After each refill the selected device is found again
// by name. When it is not in a non-empty list, the entry the box shows
// becomes the selection, so the box and the future always agree; while the
// list is empty the selection is kept, so a device that comes back is
// selected again. Choosing an entry selects it.

#include <QObject>
#include <string>
#include <vector>

#include "core/async/dispatch.h"
#include "core/async/future.h"

class QComboBox;

class UIBindDeviceList : public QObject {
  Q_OBJECT

 public:
  // `label` gives the text shown for a path (the path itself when empty).
  UIBindDeviceList(QComboBox* box, Future_<std::vector<std::string>> devices, Future_<std::string> selected,
                   Callback1<std::string, const std::string&> label = {});

 private slots:
  void currentIndexChanged(int index);

 private:
  void refresh();
  const std::vector<std::string>& devices() const;

  QComboBox* box_;
  Future_<std::vector<std::string>> devices_;
  Future_<std::string> selected_;
  Callback1<std::string, const std::string&> label_;
  bool updating_ = false;
};
