// Popup placement: under the button, kept inside the screen's available area.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include "qt/bind/popup_placement.h"
#include "tests/support/qt_pump.h"

namespace {

// One placement: the available screen area, the button's global rectangle, the popup size and the
// expected top-left corner.
struct PlacementCase {
  const char* what;
  QRect available;
  QRect button;
  QSize popup;
  QPoint expected;
};

const QRect kScreen(0, 0, 1280, 1024);
// A second monitor right of the first, below a top panel.
const QRect kRightScreen(1280, 30, 1920, 1050);

// Worked numbers from these cases. A 30-tall button at y 100 puts the popup at y 131, one past 100
// + 30. A popup that would pass the right edge is moved to end on it, so 1280 - 200 = 1080. With
// no room below, it goes above: 950 - 150 - 1 = 799. Too tall for either side, it ends on the
// bottom edge, 1024 - 1000 = 24, unless it is taller than the whole area, in which case it starts
// at the top.
const PlacementCase kCases[] = {
    {"room on every side: under the button", kScreen, {100, 100, 80, 30}, {200, 150}, {100, 131}},
    {"ends on the right edge: stays", kScreen, {1080, 100, 80, 30}, {200, 150}, {1080, 131}},
    {"passes the right edge: moved left to end there", kScreen, {1250, 100, 30, 30}, {200, 150}, {1080, 131}},
    {"ends on the bottom edge: stays", kScreen, {100, 843, 80, 30}, {200, 150}, {100, 874}},
    {"passes the bottom edge: above the button", kScreen, {100, 950, 80, 30}, {200, 150}, {100, 799}},
    {"bottom right corner: left and above", kScreen, {1250, 990, 30, 30}, {200, 150}, {1080, 839}},
    {"too tall for either side: pinned to the bottom", kScreen, {100, 500, 80, 30}, {200, 1000}, {100, 24}},
    {"taller than the screen: pinned to the top", kScreen, {100, 500, 80, 30}, {200, 1100}, {100, 0}},
    {"wider than the screen: the left edge", kScreen, {600, 100, 80, 30}, {1500, 150}, {0, 131}},
    {"offset screen, right edge", kRightScreen, {3150, 100, 40, 30}, {200, 150}, {3000, 131}},
    {"offset screen, bottom edge", kRightScreen, {1300, 1040, 40, 30}, {200, 150}, {1300, 889}},
    {"offset screen, too tall: below its top panel", kRightScreen, {1300, 500, 40, 30}, {200, 1100}, {1300, 30}},
};

TEST(PopupPlacement, KeepsThePopupInsideTheAvailableArea) {
  for (const PlacementCase& c : kCases) {
    SCOPED_TRACE(c.what);
    const QPoint at = popupPositionBelow(c.button, c.popup, c.available);
    EXPECT_EQ(at, c.expected);
    const QRect placed(at, c.popup);
    // Containment is checked only when the popup fits. A larger popup cannot lie inside the area
    // and is placed by the rules above.
    if (c.popup.width() <= c.available.width() && c.popup.height() <= c.available.height()) {
      EXPECT_TRUE(c.available.contains(placed)) << "inside the available area";
    }
  }
}

TEST(PopupPlacement, ForAWidgetUsesItsGlobalPositionAndItsScreen) {
  QWidget window;
  window.setWindowFlags(Qt::FramelessWindowHint);
  window.setFixedSize(80, 40);
  auto* button = new QPushButton("b", &window);
  button->setGeometry(5, 5, 60, 30);
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  // Near the bottom-right corner of the primary screen, so a 300 x 200 popup under the button has
  // to be moved to stay on screen.
  window.move(available.right() - 100, available.bottom() - 60);
  ASSERT_TRUE(showExposed(window));
  const QRect global(button->mapToGlobal(QPoint(0, 0)), button->size());
  const QSize size(300, 200);
  // The widget form is expected to equal the rectangle form when that form is given the button's
  // global rectangle and the primary screen's available area.
  EXPECT_EQ(popupPositionBelow(button, size), popupPositionBelow(global, size, available));
  EXPECT_TRUE(available.contains(QRect(popupPositionBelow(button, size), size)));
}

}  // namespace
