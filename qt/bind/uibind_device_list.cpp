/*
 * Keeps a combo box of device paths in step with a devices future and a selected-path future.
 * refresh runs now and whenever either future changes. It refills the box with the labels shown
 * and the paths as item data, then picks the selected path by that data. The updating_ flag is set
 * while refresh moves the box, so currentIndexChanged assigns the selection only for the
 * operator's own choices.
 */
#include "qt/bind/uibind_device_list.h"

#include <QComboBox>
#include <utility>

#include "qt/bind/combo_fill.h"
#include "qt/bind/future_assign.h"
#include "qt/bind/uifunc.h"

namespace {
// Returned when the devices future is not ready, so devices() always has a list to hand back by
// reference.
const std::vector<std::string> kNoDevices;
}

UIBindDeviceList::UIBindDeviceList(QComboBox* box, Future_<std::vector<std::string>> devices,
                                   Future_<std::string> selected, Callback1<std::string, const std::string&> label)
    : QObject(box),
      box_(box),
      devices_(std::move(devices)),
      selected_(std::move(selected)),
      label_(std::move(label)) {
  uiFunc(this, {devices_, selected_}, [this]() { refresh(); });
  connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &UIBindDeviceList::currentIndexChanged);
}

const std::vector<std::string>& UIBindDeviceList::devices() const {
  return devices_.isReady() ? devices_.value() : kNoDevices;
}

void UIBindDeviceList::refresh() {
  const std::vector<std::string>& list = devices();
  QStringList labels, names;
  for (const std::string& path : list) {
    labels << QString::fromStdString(label_ ? label_(path) : path);
    names << QString::fromStdString(path);
  }
  if (list.empty()) labels << QStringLiteral("No Devices Found");

  updating_ = true;
  fillComboBox(box_, labels, names);
  int index = -1;
  if (!list.empty() && selected_.isReady()) index = box_->findData(QString::fromStdString(selected_.value()));
  if (index >= 0) box_->setCurrentIndex(index);
  updating_ = false;

  if (!list.empty() && index < 0) {
    const int shown = box_->currentIndex() >= 0 ? box_->currentIndex() : 0;
    assignFuture(selected_, list[static_cast<std::size_t>(shown)]);
  }
}

void UIBindDeviceList::currentIndexChanged(int index) {
  if (updating_) return;
  const std::vector<std::string>& list = devices();
  // The size check also drops the placeholder row: with an empty list, index 0 is not below size
  // 0.
  if (index >= 0 && static_cast<std::size_t>(index) < list.size()) assignFuture(selected_, list[index]);
}
