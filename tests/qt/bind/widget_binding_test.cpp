/*
 * Checks the bindings that tie a checkbox, a slider with a spin box, a line edit, a double spin
 * box and combo boxes to value futures and storage delegates. Each fixture installs a
 * CountingHandler, so handler->stores shows exactly which values reached storage and in what
 * order. The tests check which changes are stored: user edits in every case, changes made in code
 * only in some.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "core/async/value_future.h"
#include "qt/bind/uibind_checkbox.h"
#include "qt/bind/uibind_double_spinbox.h"
#include "qt/bind/uibind_int_slider.h"
#include "qt/bind/uibind_line_edit.h"
#include "qt/bind/uibind_simple_combobox.h"
#include "qt/settings/scalar_storage_delegate.h"
#include "qt/settings/storage_stack.h"
#include "tests/qt/bind/counting_handler.h"
#include "tests/support/qt_pump.h"

namespace {

using Stores = std::vector<std::string>;

// Bindings whose delegates store into a CountingHandler.
class Binding : public ::testing::Test {
 protected:
  // Declared before scope, so the handler exists when the scope takes it and outlives the scope,
  // since members are destroyed in reverse order.
  std::shared_ptr<CountingHandler> handler = std::make_shared<CountingHandler>();
  StorageHandlerScope scope{handler};
};

using CheckBoxBinding = Binding;

TEST_F(CheckBoxBinding, ClickReachesFutureAndDelegatesOnceCodeOnlyTheBox) {
  QCheckBox box("Auto");
  auto value = makeValueFuture<bool>(false);
  auto enabled = makeValueFuture<bool>(true);
  // Two delegates are given. A click is expected to store only through the bool one under
  // exposure_auto, with nothing under x.
  new UIBindBoolCheckBox(&box, value, enabled, {storageDelegate<bool>("exposure_auto"), storageDelegate<int>("x")});

  ASSERT_TRUE(showExposed(box));
  QTest::mouseClick(&box, Qt::LeftButton, {}, box.rect().center());
  EXPECT_TRUE(value.value());
  EXPECT_EQ(handler->stores, Stores{"exposure_auto=true"});

  // A change from code moves the box but adds no store.
  value.set(false);
  EXPECT_FALSE(box.isChecked());
  EXPECT_EQ(handler->stores, Stores{"exposure_auto=true"});

  enabled.set(false);
  EXPECT_FALSE(box.isEnabled());
}

using IntSliderBinding = Binding;

TEST_F(IntSliderBinding, SliderAndSpinBoxFollowEachOtherAndTheFuture) {
  QLabel label("Exposure:");
  QSpinBox spin;
  QSlider slider(Qt::Horizontal);
  auto enabled = makeValueFuture<bool>(true);
  auto lo = makeValueFuture<int>(0), hi = makeValueFuture<int>(480);
  auto value = makeValueFuture<int>(100);
  new UIBindIntSlider(&label, &spin, &slider, enabled, lo, hi, value, {storageDelegate<int>("exposure")});
  EXPECT_EQ(slider.maximum(), 480);
  EXPECT_EQ(spin.maximum(), 480);
  EXPECT_EQ(slider.value(), 100);
  EXPECT_TRUE(handler->stores.empty());  // binding is not a change

  // One key step moves the slider by 1, the spin box follows, and the single store holds the new
  // value.
  QTest::keyClick(&slider, Qt::Key_Right);
  EXPECT_EQ(value.value(), 101);
  EXPECT_EQ(spin.value(), 101);
  EXPECT_EQ(handler->stores, Stores{"exposure=101"});

  spin.setValue(250);  // as the spin box's arrows do
  EXPECT_EQ(value.value(), 250);
  EXPECT_EQ(slider.value(), 250);

  // Unlike in the checkbox test, this value set in code is also expected as a store, the third
  // entry below.
  value.set(300);
  EXPECT_EQ(slider.value(), 300);
  EXPECT_EQ(spin.value(), 300);
  EXPECT_EQ(handler->stores, (Stores{"exposure=101", "exposure=250", "exposure=300"}));

  enabled.set(false);
  EXPECT_FALSE(label.isEnabled());
  EXPECT_FALSE(spin.isEnabled());
  EXPECT_FALSE(slider.isEnabled());
}

TEST_F(IntSliderBinding, RangeArrivingLateShowsTheValueAndClampsFlowBack) {
  QLabel label("Gain:");
  QSlider slider(Qt::Horizontal);
  auto lo = makeValueFuture<int>(), hi = makeValueFuture<int>();
  auto value = makeValueFuture<int>(40);
  // No spin box and an empty enabled future, while lo and hi start without values.
  new UIBindIntSlider(&label, nullptr, &slider, {}, lo, hi, value);
  // Without a range nothing is clamped back into the future.
  EXPECT_EQ(value.value(), 40);

  lo.set(16);
  hi.set(64);
  // 40 lies inside 16..64, so it is shown unchanged.
  EXPECT_EQ(slider.value(), 40);
  EXPECT_EQ(value.value(), 40);

  value.set(100);  // out of range: the slider shows 64 and the 64 flows back
  EXPECT_EQ(slider.value(), 64);
  EXPECT_EQ(value.value(), 64);
}

using LineEditBinding = Binding;

TEST_F(LineEditBinding, TypingMidTextKeepsTheCursor) {
  QLineEdit edit;
  auto value = makeValueFuture<std::string>("firmware.kfx");
  new UIBindLineEdit(&edit, value, {}, {storageDelegate<std::string>("Firmware File")});
  EXPECT_EQ(edit.text(), "firmware.kfx");

  // Position 8 is just after "firmware". The three typed characters go in before ".kfx", and the
  // cursor ends at 8 + 3 = 11.
  edit.setCursorPosition(8);
  QTest::keyClicks(&edit, "-v2");
  EXPECT_EQ(edit.text(), "firmware-v2.kfx");
  EXPECT_EQ(edit.cursorPosition(), 11);
  EXPECT_EQ(value.value(), "firmware-v2.kfx");
  // One store per keystroke, each holding the whole text at that moment.
  EXPECT_EQ(handler->stores, (Stores{"Firmware File=firmware-.kfx", "Firmware File=firmware-v.kfx",
                                     "Firmware File=firmware-v2.kfx"}));

  value.set("other.kfx");
  EXPECT_EQ(edit.text(), "other.kfx");
  EXPECT_EQ(handler->stores.size(), 3u);  // code changes are not edits
}

TEST(DoubleSpinBoxBinding, ThousandthsAreExactToTheShownDecimals) {
  const struct {
    double shown;
    int decimals;
    int expected;
  } cases[] = {
      {0.29, 2, 290},  {2.3, 1, 2300},      {-1.25, 2, -1250},      {1.2345, 4, 1234},
      {-1.2345, 4, -1234}, {300.0, 1, 300000}, {0.0001, 4, 0}, {12.0, 0, 12000},
  };
  // 0.29 is not exact as a double, yet it must give 290. Digits past the thousandths are not kept:
  // 1.2345 and -1.2345 give 1234 and -1234, and 0.0001 gives 0.
  for (const auto& c : cases)
    EXPECT_EQ(UIBindDoubleSpinBox::thousandths(c.shown, c.decimals), c.expected) << c.shown << " " << c.decimals;
}

TEST(DoubleSpinBoxBinding, ShowsThousandthsAndHandsEditsToTheSetter) {
  QDoubleSpinBox box;
  box.setRange(-300, 300);
  box.setDecimals(1);
  auto value = makeValueFuture<int>(1250);
  std::vector<int> set;
  new UIBindDoubleSpinBox(&box, value, [&](int v) { set.push_back(v); });
  // 1250 thousandths is 1.25, which a box with one decimal shows as 1.3.
  EXPECT_DOUBLE_EQ(box.value(), 1.3);
  EXPECT_TRUE(set.empty());  // showing a value writes nothing back

  box.setValue(-2.7);
  // With a setter, an edit reaches it in thousandths: -2.7 gives -2700.
  EXPECT_EQ(set, std::vector<int>{-2700});

  QDoubleSpinBox plain;
  auto direct = makeValueFuture<int>(0);
  new UIBindDoubleSpinBox(&plain, direct);
  plain.setValue(4.56);
  // Without a setter, the edit goes straight into the future: 4.56 becomes 4560.
  EXPECT_EQ(direct.value(), 4560);
}

using ComboboxBinding = Binding;

TEST_F(ComboboxBinding, FixedItemsStartFromTheDelegateAndStoreChoices) {
  // Preset in storage so the binding can read it back.
  handler->ints["recordlist_sort_mode"] = 1;
  QComboBox box;
  auto mode = makeValueFuture<int>(0);
  new UIBindSimpleCombobox(&box, {"Date", "Name"}, mode, {storageDelegate<int>("recordlist_sort_mode")});
  EXPECT_EQ(box.count(), 2);
  // The stored 1 wins over the future's initial 0 at binding time.
  EXPECT_EQ(mode.value(), 1);
  EXPECT_EQ(box.currentIndex(), 1);

  box.setCurrentIndex(0);
  EXPECT_EQ(mode.value(), 0);
  EXPECT_EQ(handler->stores, Stores{"recordlist_sort_mode=0"});

  mode.set(1);
  EXPECT_EQ(box.currentIndex(), 1);
  EXPECT_EQ(handler->stores.size(), 1u);
}

TEST_F(ComboboxBinding, ItemFutureFillsInPlaceAndTheValueWaitsForItsItem) {
  QComboBox box;
  auto items = makeValueFuture<std::vector<std::string>>();
  auto preset = makeValueFuture<int>(2);
  new UIBindSimpleCombobox2(&box, items, preset);
  EXPECT_EQ(box.count(), 0);
  // With no items yet, the preset keeps 2 instead of being cut to an empty range. The box takes
  // index 2 once three items exist.
  EXPECT_EQ(preset.value(), 2);

  items.set({"Preset 1", "Preset 2", "Preset 3"});
  EXPECT_EQ(box.count(), 3);
  EXPECT_EQ(box.currentIndex(), 2);
  EXPECT_EQ(preset.value(), 2);

  box.setCurrentIndex(1);
  EXPECT_EQ(preset.value(), 1);
  items.set({"A", "B", "C"});
  // Same count with new labels: the box keeps row 1 and the preset is unchanged.
  EXPECT_EQ(box.itemText(1), "B");
  EXPECT_EQ(box.currentIndex(), 1);
  EXPECT_EQ(preset.value(), 1);
}

}  // namespace
