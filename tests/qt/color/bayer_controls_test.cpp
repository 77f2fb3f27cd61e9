/*
 * Checks the Bayer colour control panel and the button binding that pops it up, against QSettings
 * and the settings futures that share its state. The panel shows six sliders and a raw-output
 * checkbox, each backed by a settings key. Moving a slider writes its key, and writeSetting on a
 * key moves its slider. Ticking raw output disables the sliders and their labels, and the reset
 * button writes the defaults in kSliders with raw output off. UIBindPopupBayerControls enables its
 * button only while the colour future is true, and each click opens a fresh panel just below the
 * button, kept inside the screen.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <string>
#include <vector>

#include "core/async/value_future.h"
#include "core/settings/settings_future.h"
#include "qt/color/bayer_control_widget.h"
#include "qt/color/color_settings.h"
#include "qt/color/uibind_popup_bayer_controls.h"
#include "tests/support/qt_pump.h"

namespace {

// Looks up a child by object name; when none is found it records a test failure naming it and
// returns the null pointer.
template <class W>
W* child(QWidget& panel, const char* name) {
  W* w = panel.findChild<W*>(name);
  EXPECT_TRUE(w) << name;
  return w;
}

struct SliderCase {
  const char* slider;
  const char* label;
  const char* text;
  const char* key;
  int maximum;
  int defaultValue;
};

// One row per slider: the slider's object name, its label's name and text, the settings key it
// writes, its range 0..maximum, and the value it shows by default, which reset also writes.
const SliderCase kSliders[] = {
    {"black_level_slider", "black_level_label", "Black Level:", "color_black_level1k", 1000, 20},
    {"brightness_slider", "brightness_label", "Brightness:", "color_brightness1k", 5000, 1970},
    {"gamma_slider", "gamma_label", "Gamma:", "color_gamma1k", 5000, 1000},
    {"red_adjust_slider", "red_adjust_label", "Red Adjust:", "color_red_adjust1k", 2000, 1177},
    {"green_adjust_slider", "green_adjust_label", "Green Adjust:", "color_green_adjust1k", 2000, 1268},
    {"blue_adjust_slider", "blue_adjust_label", "Blue Adjust:", "color_blue_adjust1k", 2000, 1645},
};

// Gives -1 for an absent key, so a missing write cannot pass for a default.
int stored(const char* key) { return QSettings().value(key, -1).toInt(); }

TEST(BayerControlWidget, FormHasItsWidgetsInOrderWithTheirTexts) {
  BayerControlWidget panel;
  EXPECT_EQ(panel.windowTitle(), "Form");
  EXPECT_TRUE(panel.windowFlags() & Qt::Popup);
  std::vector<std::string> names;
  for (QObject* o : panel.children())
    if (o->isWidgetType()) names.push_back(o->objectName().toStdString());
  // The list follows creation order, which QObject::children keeps, so it pins the form's build
  // order rather than the kSliders order.
  EXPECT_EQ(names, (std::vector<std::string>{"blue_adjust_label", "red_adjust_label", "green_adjust_label",
                                             "green_adjust_slider", "raw_output_checkbox", "black_level_label",
                                             "gamma_slider", "gamma_label", "black_level_slider", "red_adjust_slider",
                                             "blue_adjust_slider", "brightness_slider", "brightness_label",
                                             "reset_button"}));
  EXPECT_EQ(child<QCheckBox>(panel, "raw_output_checkbox")->text(), "Raw output");
  EXPECT_EQ(child<QPushButton>(panel, "reset_button")->text(), "Reset to Defaults");
  for (const SliderCase& c : kSliders) {
    QSlider* s = child<QSlider>(panel, c.slider);
    EXPECT_EQ(child<QLabel>(panel, c.label)->text(), c.text);
    EXPECT_EQ(s->orientation(), Qt::Horizontal);
    EXPECT_EQ(s->minimum(), 0) << c.slider;
    EXPECT_EQ(s->maximum(), c.maximum) << c.slider;
    EXPECT_EQ(s->value(), c.defaultValue) << c.slider;
  }
}

TEST(BayerControlWidget, SlidersShowAndWriteTheStoredSettings) {
  // This is written before the panel is built, so the slider has to read it at construction.
  QSettings().setValue("color_gamma1k", 2200);
  BayerControlWidget panel;
  EXPECT_EQ(child<QSlider>(panel, "gamma_slider")->value(), 2200);

  Future_<int> brightness = settingsFuture<int>("color_brightness1k", 1970);
  for (const SliderCase& c : kSliders) {
    QSlider* s = child<QSlider>(panel, c.slider);
    const int before = s->value();
    // The key must hold before + pageStep straight away; the expected value uses the slider's own
    // page step rather than a fixed number.
    s->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(stored(c.key), before + s->pageStep()) << c.key;
  }
  // Brightness starts at its default 1970 and one page step of 10 takes it to 1980, and the future
  // made before the change sees the new value.
  EXPECT_EQ(brightness.value(), 1980) << "every future of the key follows";

  // A change from elsewhere moves the slider.
  writeSetting<int>("color_red_adjust1k", 900);
  EXPECT_EQ(child<QSlider>(panel, "red_adjust_slider")->value(), 900);
}

TEST(BayerControlWidget, RawOutputDisablesEverySliderAndLabel) {
  BayerControlWidget panel;
  panel.show();
  QCheckBox* raw = child<QCheckBox>(panel, "raw_output_checkbox");
  // The click goes through Qt's event delivery to the shown checkbox rather than through
  // setChecked.
  QTest::mouseClick(raw, Qt::LeftButton);
  EXPECT_TRUE(QSettings().value("color_raw").toBool());
  for (const SliderCase& c : kSliders) {
    EXPECT_FALSE(child<QSlider>(panel, c.slider)->isEnabled()) << c.slider;
    EXPECT_FALSE(child<QLabel>(panel, c.label)->isEnabled()) << c.label;
  }
  QTest::mouseClick(raw, Qt::LeftButton);
  EXPECT_FALSE(QSettings().value("color_raw").toBool());
  for (const SliderCase& c : kSliders) EXPECT_TRUE(child<QSlider>(panel, c.slider)->isEnabled()) << c.slider;
}

TEST(BayerControlWidget, ResetRestoresTheSevenDefaults) {
  // The futures are obtained before the writes, so the reset has to reach futures that already
  // exist.
  ColorSettingsFutures settings = colorSettings();
  writeSetting<bool>("color_raw", true);
  // 3 lies inside every slider's range and differs from every default, so each reset is visible.
  for (const SliderCase& c : kSliders) writeSetting<int>(c.key, 3);
  BayerControlWidget panel;
  panel.show();
  QTest::mouseClick(child<QPushButton>(panel, "reset_button"), Qt::LeftButton);
  EXPECT_FALSE(QSettings().value("color_raw").toBool());
  EXPECT_FALSE(settings.raw.value());
  for (const SliderCase& c : kSliders) {
    EXPECT_EQ(stored(c.key), c.defaultValue) << c.key;
    EXPECT_EQ(child<QSlider>(panel, c.slider)->value(), c.defaultValue) << c.slider;
  }
  EXPECT_EQ(settings.blue1k.value(), 1645);
}

class BayerPopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(200, 60);
    button = new QPushButton("Bayer", &window);
    button->setGeometry(10, 10, 60, 30);
  }

  QWidget window;
  QPushButton* button = nullptr;
  // The future starts false, so a new binding must begin with its button disabled.
  ValueFuture_<bool> colour = makeValueFuture(false);
};

TEST_F(BayerPopupTest, ButtonFollowsTheColourFutureAndOpensOnePanelBelowItself) {
  auto* bind = new UIBindPopupBayerControls(button, colour);
  window.move(100, 100);
  ASSERT_TRUE(showExposed(window));
  EXPECT_FALSE(button->isEnabled());
  colour.set(true);
  EXPECT_TRUE(button->isEnabled());

  QTest::mouseClick(button, Qt::LeftButton);
  QPointer<QWidget> first = bind->panel();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->isVisible());
  EXPECT_TRUE(qobject_cast<BayerControlWidget*>(first));
  // The panel's top-left is the global position of the point one pixel under the button; with a
  // height of 30, that is local (0, 31).
  EXPECT_EQ(first->pos(), button->mapToGlobal(QPoint(0, button->height() + 1)));

  QTest::mouseClick(button, Qt::LeftButton);
  // The QPointer is null because the earlier panel was destroyed, not just hidden.
  EXPECT_FALSE(first) << "a click replaces the previous panel";
  EXPECT_TRUE(bind->panel());

  colour.set(false);
  EXPECT_FALSE(button->isEnabled());
}

TEST_F(BayerPopupTest, PanelNearTheRightScreenEdgeStaysInside) {
  auto* bind = new UIBindPopupBayerControls(button, colour);
  colour.set(true);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  window.move(screen.right() - 100, 100);
  ASSERT_TRUE(showExposed(window));
  // Checks the premise: the button's left edge is within 200 pixels of the available area's right
  // edge.
  ASSERT_GT(button->mapToGlobal(QPoint(0, 0)).x() + 200, screen.right()) << "the button sits near the edge";
  QTest::mouseClick(button, Qt::LeftButton);
  QWidget* panel = bind->panel();
  ASSERT_TRUE(panel);
  // Only x is adjusted: the right edge meets the available area's right, and y stays one pixel
  // under the button.
  EXPECT_EQ(panel->geometry().right(), screen.right());
  EXPECT_EQ(panel->y(), button->mapToGlobal(QPoint(0, button->height() + 1)).y());
}

}  // namespace
