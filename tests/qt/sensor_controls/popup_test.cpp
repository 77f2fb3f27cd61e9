// The controls button's popup: placed under the button, kept inside the
// screen, one at a time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/async/value_future.h"
#include "qt/sensor_controls/device_properties_widget.h"
#include "qt/sensor_controls/uibind_popup_sensor_controls.h"
#include "tests/support/qt_pump.h"

using DeviceInterfaces::DevicePropertySet;

namespace {

class PopupTest : public ::testing::Test {
 protected:
  // A small frameless window with the controls button. No device is open,
  // so the popup shows the camera's form bound to nothing.
  void SetUp() override {
    window_.setWindowFlags(Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(&window_);
    layout->setContentsMargins(0, 0, 0, 0);
    button_ = new QPushButton("controls", &window_);
    layout->addWidget(button_);
    window_.setFixedSize(80, 40);
  }

  // Shows the window with the button's right edge `fromRight` pixels left
  // of the right edge of the screen's available area, and binds the button.
  void place(int fromRight) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    window_.move(available.right() - fromRight - window_.width() + 1, available.top() + 100);
    ASSERT_TRUE(showExposed(window_));
    ASSERT_TRUE(pumpUntil([&] { return window_.geometry().right() == available.right() - fromRight; }));
    binding_ = new UIBindPopupSensorControls(button_, makeValueFuture(DeviceRef()));
  }

  int visiblePopups() const {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<DevicePropertiesWidget*>(w) && w->isVisible()) ++n;
    return n;
  }

  QWidget window_;
  QPushButton* button_ = nullptr;
  UIBindPopupSensorControls* binding_ = nullptr;
};

TEST_F(PopupTest, OpensUnderTheButtonAndStaysInsideTheScreen) {
  struct Case {
    int fromRight;
    bool moved;
  };
  for (const Case& c : {Case{0, true}, Case{200, true}, Case{600, false}}) {
    SCOPED_TRACE(c.fromRight);
    place(c.fromRight);
    button_->click();
    DevicePropertiesWidget* popup = binding_->popup();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(popup->form());
    EXPECT_TRUE(popup->isVisible());
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint under = button_->mapToGlobal(QPoint(0, button_->height() + 1));
    EXPECT_EQ(popup->pos().y(), under.y());
    EXPECT_LE(popup->geometry().right(), available.right());
    if (c.moved)
      EXPECT_EQ(popup->geometry().right(), available.right()) << "moved left just enough";
    else
      EXPECT_EQ(popup->pos().x(), under.x());
    delete popup;
    delete binding_;
  }
}

TEST_F(PopupTest, PressingTwiceShowsOnePopup) {
  place(600);
  button_->click();
  QPointer<DevicePropertiesWidget> first = binding_->popup();
  button_->click();
  EXPECT_TRUE(first.isNull()) << "the earlier popup is discarded";
  EXPECT_TRUE(binding_->popup());
  EXPECT_EQ(visiblePopups(), 1);
}

// A form that cannot be made.
class NoForm : public DevicePropertyUIFactory {
 public:
  NoForm()
      : DevicePropertyUIFactory("aaa-noform", makeDispatch1<int, const DevicePropertySet&>(
                                                  [](const DevicePropertySet&) { return 9; })) {}
  DevicePropertyUI* create(QWidget*, const DevicePropertySet&) override { return nullptr; }
};

TEST_F(PopupTest, APopupWithoutAFormIsNotShown) {
  place(600);
  NoForm noForm;
  button_->click();
  EXPECT_EQ(binding_->popup(), nullptr);
  EXPECT_EQ(visiblePopups(), 0);
}

}  // namespace
