/*
 * Exercises UIBindAction's menu building. Entries bound before installPendingActions wait
 * uninstalled, then go into the menu bar in the order of their numbers, with equal numbers kept in
 * creation order. Enabled state and text follow value futures at once. After start-up a bind
 * installs immediately, reuses a menu of the same title and builds a submenu from a "|" in the
 * title.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <string>

#include "core/async/value_future.h"
#include "qt/bind/uibind_action.h"

namespace {

// Compares menus by their labels, '&' mnemonics included.
QStringList titles(const QList<QAction*>& actions) {
  QStringList t;
  for (QAction* a : actions) t << a->text();
  return t;
}

// Returns the submenu of the menu-bar entry titled exactly title, or null when there is none.
QMenu* menu(QMainWindow& w, const QString& title) {
  for (QAction* a : w.menuBar()->actions())
    if (a->text() == title) return a->menu();
  return nullptr;
}

// Menus become ready once per process, so one test walks through start-up.
TEST(UIBindAction, EntriesWaitForStartUpThenInstallInOrder) {
  // menusReady stays true once installPendingActions has run, so a second run in the same process
  // could not see the pending state and is skipped.
  if (UIBindAction::menusReady()) GTEST_SKIP() << "menus were made ready earlier in this process";
  QMainWindow w;
  int exits = 0;
  bindAction(&w, 10002, "&Help", "About", "", {}, []() {});
  auto text = makeValueFuture<std::string>("&Start ...");
  auto enabled = makeValueFuture<bool>(false);
  auto* start = bindAction(&w, 200, "&Recording", "", "Ctrl+R", enabled, []() {});
  // Built directly so that its text is a future. Because it shares order 200 with start, it checks
  // the creation order of equal orders.
  auto* startText = new UIBindAction(&w, 200, "&Recording", text, "", {},
                                     std::make_unique<UIBindActionDispatch_<void (*)()>>([]() {}));
  bindAction(&w, 1, "&File", "E&xit", "", {}, [&]() { ++exits; });
  bindAction(&w, 100, "&Camera", "Manual Pano Calibration ...", "", {}, []() {});
  {
    QMainWindow gone;  // an entry whose window died before start-up is skipped
    bindAction(&gone, 50, "&Gone", "Nothing", "", {}, []() {});
  }

  // Before installation nothing reaches the menu bar and action() is still null.
  EXPECT_TRUE(w.menuBar()->actions().isEmpty());
  EXPECT_EQ(start->action(), nullptr);

  UIBindAction::installPendingActions();
  // Sorted by order: 1, 100, 200, 10002; "&Gone" is absent because its window was destroyed first.
  EXPECT_EQ(titles(w.menuBar()->actions()), (QStringList{"&File", "&Camera", "&Recording", "&Help"}));
  ASSERT_NE(start->action(), nullptr);
  // Equal orders keep their creation order.
  EXPECT_EQ(menu(w, "&Recording")->actions(), (QList<QAction*>{start->action(), startText->action()}));

  EXPECT_EQ(start->action()->shortcut(), QKeySequence("Ctrl+R"));
  EXPECT_FALSE(start->action()->isEnabled());
  // The action follows the future as soon as it is set, with no event loop turned in between.
  enabled.set(true);
  EXPECT_TRUE(start->action()->isEnabled());
  EXPECT_EQ(startText->action()->text(), "&Start ...");
  text.set("S&top");
  EXPECT_EQ(startText->action()->text(), "S&top");

  menu(w, "&File")->actions().front()->trigger();
  EXPECT_EQ(exits, 1);

  // After start-up an entry is installed at once; shared titles share menus.
  auto* late = bindAction(&w, 0, "&File", "&Open ...", "", {}, []() {});
  auto* nested = bindAction(&w, 110, "&Camera|Advanced", "&Firmware Upgrade ...", "", {}, []() {});
  EXPECT_EQ(titles(w.menuBar()->actions()), (QStringList{"&File", "&Camera", "&Recording", "&Help"}));
  EXPECT_EQ(titles(menu(w, "&File")->actions()), (QStringList{"E&xit", "&Open ..."}));
  EXPECT_NE(late->action(), nullptr);
  QMenu* camera = menu(w, "&Camera");
  EXPECT_EQ(titles(camera->actions()), (QStringList{"Manual Pano Calibration ...", "Advanced"}));
  EXPECT_EQ(camera->actions().back()->menu()->actions(), QList<QAction*>{nested->action()});
}

}  // namespace
