/*
 * Tests the main window from startMainWindow to finishMainWindow: its names, size, title, menus
 * and default screen, the 30 ms tick timer, geometry saved on close and restored by the next
 * window, the About dialog, the Mouse Navigation box, and close guards. A PlainScreen factory
 * named "panodisplay" and a tick hook are registered at static initialisation, so every window in
 * the file sees them. Each test pairs startMainWindow with finishMainWindow, after which
 * mainWindow() returns null.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "core/async/main_tick.h"
#include "qt/screen/close_guard.h"
#include "qt/screen/screen.h"
#include "qt/screen/screen_container.h"
#include "qt/screen/screen_factory.h"
#include "qt/shell/help_about_dialog.h"
#include "qt/shell/main_window.h"
#include "qt/shell/run_application.h"
#include "tests/support/qt_modal.h"
#include "tests/support/qt_pump.h"

namespace {
class PlainScreen : public Screen {
 public:
  using Screen::Screen;
};
// Registers the name that the window's screen container is expected to stack by default.
ScreenFactory_<PlainScreen> panodisplay("panodisplay");

int g_ticks = 0;
// The counter is global across tests, so each check compares it against a value read just before.
TickHookRegistration countTicks(TickStage::FileDelivery, [] { ++g_ticks; });

// Runs only the Qt event loop, so every tick seen comes from the window.
bool processEventsUntil(const std::function<bool()>& cond) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    // Gives up after kPatienceMs. Each wait blocks for at most 50 ms, so the condition is
    // rechecked at least that often.
    if (t.elapsed() > kPatienceMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

std::vector<std::string> texts(const QList<QAction*>& actions) {
  std::vector<std::string> out;
  for (QAction* a : actions) out.push_back(a->text().toStdString());
  return out;
}

// Matches the title with its ampersand and returns null when no menu-bar action has that text.
QMenu* menu(MainWindow& w, const QString& title) {
  for (QAction* a : w.menuBar()->actions())
    if (a->text() == title) return a->menu();
  return nullptr;
}

using Names = std::vector<std::string>;
}  // namespace

TEST(MainWindow, StartsWithTheFormTheDefaultScreenAndTheMenus) {
  std::unique_ptr<MainWindow> w = startMainWindow();
  w->show();
  ASSERT_TRUE(pumpUntil([&] { return w->isVisible(); }));

  EXPECT_EQ(mainWindow(), w.get());
  EXPECT_EQ(w->objectName(), "MainWindow");
  EXPECT_EQ(w->size(), QSize(804, 600));
  EXPECT_EQ(w->windowTitle(), "Ardix Lumaro");
  ASSERT_TRUE(w->screenContainer());
  EXPECT_EQ(w->screenContainer()->objectName(), "screen_container");
  EXPECT_EQ(w->screenContainer()->stackNames(), Names{"panodisplay"});
  EXPECT_EQ(w->centralWidget()->objectName(), "centralwidget");
  auto* layout = w->findChild<QHBoxLayout*>("horizontalLayout");
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 0));
  auto* exitAction = w->findChild<QAction*>("actionE_xit");
  ASSERT_TRUE(exitAction);
  EXPECT_EQ(exitAction->text(), "E&xit");
  // The exit action may be attached to at most one widget, so it sits in no menu.
  EXPECT_TRUE(exitAction->associatedWidgets().size() <= 1);  // in no menu

  EXPECT_EQ(texts(w->menuBar()->actions()), (Names{"&File", "&Help"}));
  EXPECT_EQ(texts(menu(*w, "&File")->actions()), Names{"E&xit"});
  EXPECT_EQ(texts(menu(*w, "&Help")->actions()), (Names{"Mouse Navigation", "About"}));

  // The window's own 30 ms timer runs the tick and its hooks.
  const int before = g_ticks;
  // Three ticks at 30 ms take roughly 90 ms, well inside the patience limit.
  EXPECT_TRUE(processEventsUntil([&] { return g_ticks >= before + 3; }));

  finishMainWindow(std::move(w));
  EXPECT_EQ(mainWindow(), nullptr);
}

TEST(MainWindow, ClosingSavesTheLayoutThatTheNextWindowRestores) {
  struct Case {
    const char* how;
    std::function<void(MainWindow&)> close;
  };
  // Both ways of closing must save geometry and state.
  const Case cases[] = {
      {"File, Exit", [](MainWindow& w) { menu(w, "&File")->actions().at(0)->trigger(); }},
      {"close button", [](MainWindow& w) { w.close(); }},
  };
  // The width grows by 20 per case, 640 then 660, so the second case cannot pass by reading the
  // first case's saved geometry.
  int width = 640;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // Saved geometry is cleared first, so only this window's close can write it.
    QSettings().remove("main_window_geometry");
    std::unique_ptr<MainWindow> w = startMainWindow();
    w->show();
    ASSERT_TRUE(pumpUntil([&] { return w->isVisible(); }));
    w->resize(width, 480);
    ASSERT_TRUE(pumpUntil([&] { return w->width() == width; }));

    c.close(*w);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(QSettings().value("main_window_geometry").toByteArray().isEmpty());
    EXPECT_TRUE(QSettings().contains("main_window_state"));
    finishMainWindow(std::move(w));

    // Built directly, without startMainWindow, to show that the constructor alone restores the
    // saved size.
    MainWindow again;
    EXPECT_EQ(again.size(), QSize(width, 480));
    width += 20;
  }
}

TEST(MainWindow, HelpAboutShowsTheDialogModally) {
  std::unique_ptr<MainWindow> w = startMainWindow();
  w->show();

  std::string title, product, version;
  bool picture = false, contextHelp = true, closed = false;
  // The zero-delay timer runs inside the dialog's modal loop, because the trigger below blocks
  // until the dialog closes. The lambda copies out what it sees and then clicks OK. A failed
  // ASSERT here only leaves the lambda.
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<HelpAboutDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(d);
    EXPECT_TRUE(waitExposed(*d));
    title = d->windowTitle().toStdString();
    product = d->findChild<QLabel*>("product_label")->text().toStdString();
    version = d->findChild<QLabel*>("version_label")->text().toStdString();
    picture = !d->findChild<QLabel*>("picture_label")->pixmap(Qt::ReturnByValue).isNull();
    contextHelp = d->windowFlags().testFlag(Qt::WindowContextHelpButtonHint);
    d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    closed = true;
  });
  menu(*w, "&Help")->actions().at(1)->trigger();  // returns when the dialog closes

  EXPECT_TRUE(closed);
  EXPECT_EQ(title, "About Ardix Lumaro");
  EXPECT_EQ(product, "Ardix Lumaro Computer Vision Tools");
  EXPECT_EQ(version, LUMARO_VERSION);
  EXPECT_TRUE(picture);
  EXPECT_FALSE(contextHelp);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  finishMainWindow(std::move(w));
}

TEST(MainWindow, HelpListsTheMouseNavigation) {
  std::unique_ptr<MainWindow> w = startMainWindow();
  w->show();
  // `box` reports whether a message box came up, with its title and text.
  auto box = answerNextBox();
  menu(*w, "&Help")->actions().at(0)->trigger();
  EXPECT_TRUE(box->seen);
  EXPECT_EQ(box->title, "Mouse Navigation");
  for (const char* gesture : {"Mouse wheel: zoom", "zoom to the box drawn", "Right drag: move the picture",
                              "Left click (or left drag, left and up): the whole picture"})
    EXPECT_TRUE(box->text.contains(gesture)) << gesture;
  finishMainWindow(std::move(w));
}

// A close guard holds the window open; a quit by signal closes without
// asking the operator, but the guard still decides.
TEST(MainWindow, CloseGuardsDecideAndAreToldWhetherToAsk) {
  std::vector<bool> asked;
  bool allow = false;
  // The guard records the ask flag it was given and returns `allow`, so the test controls both
  // whether the window closes and what the guard sees.
  setCloseGuard("test", [&](QWidget*, bool ask) {
    asked.push_back(ask);
    return allow;
  });
  std::unique_ptr<MainWindow> w = startMainWindow();
  w->show();
  ASSERT_TRUE(pumpUntil([&] { return w->isVisible(); }));
  w->close();
  EXPECT_TRUE(w->isVisible());
  w->closeWithoutAsking();
  // A quit that does not ask still goes through the guard, which refuses it here.
  EXPECT_TRUE(w->isVisible());
  allow = true;
  w->close();
  EXPECT_FALSE(w->isVisible());
  // After closeWithoutAsking, the later plain close also passes false.
  EXPECT_EQ(asked, (std::vector<bool>{true, false, false})) << "once unasked, always unasked";
  // Removes the guard so later tests' windows are not held open.
  setCloseGuard("test", {});
  finishMainWindow(std::move(w));
}
