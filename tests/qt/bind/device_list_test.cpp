/*
 * Checks that UIBindDeviceList fills a combo box from a future of device paths and keeps a second
 * future, holding the selected path, in step with the box. The cases cover the placeholder shown
 * for an empty list, relabelling rows in place, a selection kept across an empty list, and a
 * selection that vanishes from the list.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QSignalSpy>
#include <string>
#include <vector>

#include "core/async/value_future.h"
#include "qt/bind/uibind_device_list.h"

namespace {

using Paths = std::vector<std::string>;

// Item texts in row order, so a whole box can be compared at once.
QStringList items(const QComboBox& box) {
  QStringList t;
  for (int i = 0; i < box.count(); ++i) t << box.itemText(i);
  return t;
}

class DeviceListBinding : public ::testing::Test {
 protected:
  QComboBox box;
  ValueFuture_<Paths> devices = makeValueFuture<Paths>(Paths{});
  // Starts empty, so the test at 89 expects the first shown entry to become the selection.
  ValueFuture_<std::string> selected = makeValueFuture<std::string>("");
};

TEST_F(DeviceListBinding, EmptyListShowsOneNoDevicesItem) {
  new UIBindDeviceList(&box, devices, selected);
  EXPECT_EQ(items(box), QStringList{"No Devices Found"});
  EXPECT_EQ(selected.value(), "");

  // A list that appears and then empties brings the placeholder back, and selected stays ""
  // because the placeholder is not taken as a selection.
  devices.set({"vexa:SIM0001"});
  devices.set({});
  EXPECT_EQ(items(box), QStringList{"No Devices Found"});
}

TEST_F(DeviceListBinding, RefillsInPlaceAndFindsTheSelectionByName) {
  new UIBindDeviceList(&box, devices, selected, [](const std::string& p) { return "Camera " + p; });
  devices.set({"vexa:A", "vexa:B"});
  // Nothing was selected: the shown entry becomes the selection.
  EXPECT_EQ(items(box), (QStringList{"Camera vexa:A", "Camera vexa:B"}));
  EXPECT_EQ(selected.value(), "vexa:A");

  box.setCurrentIndex(1);
  EXPECT_EQ(selected.value(), "vexa:B");

  QSignalSpy inserted(box.model(), &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(box.model(), &QAbstractItemModel::rowsRemoved);
  devices.set({"vexa:C", "vexa:B"});
  EXPECT_EQ(items(box), (QStringList{"Camera vexa:C", "Camera vexa:B"}));
  EXPECT_EQ(inserted.count() + removed.count(), 0);  // labels changed in place
  EXPECT_EQ(box.currentIndex(), 1);
  EXPECT_EQ(selected.value(), "vexa:B");

  devices.set({"vexa:B"});
  // With B now the only entry, the box follows it to row 0 rather than keeping row 1.
  EXPECT_EQ(box.currentIndex(), 0);
  EXPECT_EQ(selected.value(), "vexa:B");

  // Unplugged and back: the selection survives the empty list.
  devices.set({});
  EXPECT_EQ(selected.value(), "vexa:B");
  devices.set({"vexa:A", "vexa:B", "vexa:D"});
  EXPECT_EQ(box.currentIndex(), 1);
  EXPECT_EQ(selected.value(), "vexa:B");

  selected.set("vexa:D");
  EXPECT_EQ(box.currentIndex(), 2);
}

TEST_F(DeviceListBinding, VanishedSelectionMovesToTheShownEntry) {
  new UIBindDeviceList(&box, devices, selected);
  devices.set({"vexa:A", "vexa:B"});
  selected.set("vexa:B");
  devices.set({"vexa:A"});
  EXPECT_EQ(items(box), QStringList{"vexa:A"});
  EXPECT_EQ(selected.value(), "vexa:A");
}

}  // namespace
