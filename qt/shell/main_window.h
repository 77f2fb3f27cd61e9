#pragma once
// The one top-level window: menu bar and screen container, the 30 ms
// timer that drives the asynchronous core and the services that join its
// tick, and the drain of work other threads post to the main thread.
// Main thread only.

#include <QMainWindow>
#include <memory>

#include "qt/bind/tick_on_results.h"

class QCloseEvent;
class QTimerEvent;
class ScreenContainer;
class Ui_MainWindow;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Restores the saved geometry and state and starts the tick.
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  ScreenContainer* screenContainer() const;

  // Closes without asking the operator anything (a quit requested by a
  // signal, with nobody at the window): work that holds the window open
  // (close_guard.h) still ends first. Every later close is unasked too.
  void closeWithoutAsking();

 protected:
  void timerEvent(QTimerEvent* event) override;
  // Asks the close guards, then saves geometry and state, whichever way the
  // window is closed.
  void closeEvent(QCloseEvent* event) override;

 private:
  std::unique_ptr<Ui_MainWindow> ui_;
  int tickTimer_ = 0;
  bool askBeforeClosing_ = true;
  MainPostDrain postDrain_;
};

// The main window while it lives, else null.
MainWindow* mainWindow();
