/*
 * Checks uiFunc, which runs a function at once and then on each notification of a future while a
 * parent QObject lives. Also checks bindSignal, which connects a Qt signal named by string to a
 * function.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <memory>

#include "core/async/value_future.h"
#include "qt/bind/uibind_signal.h"
#include "qt/bind/uifunc.h"
#include "tests/support/qt_pump.h"

namespace {

TEST(UIFunc, RunsAtOnceAndOnEveryNotificationWhileItsParentLives) {
  auto trigger = makeValueFuture<int>(1);
  auto parent = std::make_unique<QObject>();
  std::vector<int> seen;
  uiFunc(parent.get(), trigger, [&]() { seen.push_back(trigger.value()); });
  EXPECT_EQ(seen, std::vector<int>{1});

  trigger.set(2);
  trigger.set(2);  // unchanged: no notification
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));

  parent.reset();
  // Destroying the parent removes the binding's listener from the future.
  EXPECT_TRUE(trigger->listeners().empty());
  trigger.set(3);
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST(UIFunc, MayDestroyItsOwnParentWhileRunning) {
  auto trigger = makeValueFuture<int>(0);
  auto* parent = new QObject;
  int runs = 0;
  uiFunc(parent, trigger, [&]() {
    ++runs;
    if (trigger.value() == 1) delete parent;
  });
  trigger.set(1);
  // One run at binding and one for the change to 1, the run that deletes the parent from inside
  // itself.
  EXPECT_EQ(runs, 2);
  trigger.set(2);  // the binding is gone even before its future is released
  EXPECT_EQ(runs, 2);
  // The listener is expected to go only after pumping the event loop.
  EXPECT_TRUE(pumpUntil([&] { return trigger->listeners().empty(); }));
}

TEST(UIBindSignal, FiresOnTheSignalAndReportsAnUnknownOne) {
  QPushButton button("Go");
  int fired = 0;
  // The signal is given in Qt's string form, with its argument list.
  UIBindSignal* bound = bindSignal(&button, "clicked()", [&]() { ++fired; });
  EXPECT_TRUE(bound->isConnected());
  EXPECT_EQ(bound->parent(), &button);
  QTest::mouseClick(&button, Qt::LeftButton);
  button.click();
  EXPECT_EQ(fired, 2);

  // Qt's own warning goes to stderr as well; the binding just stays idle.
  EXPECT_FALSE(bindSignal(&button, "noSuchSignal()", [&]() { ++fired; })->isConnected());
}

}  // namespace
