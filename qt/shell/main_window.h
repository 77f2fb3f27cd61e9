#pragma once
// The one top-level window: menu bar and screen container, and the 30 ms
// timer that drives the asynchronous core and the services that join its
// tick. Main thread only.

#include <QMainWindow>
#include <memory>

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

 protected:
  void timerEvent(QTimerEvent* event) override;
  // Saves geometry and state, whichever way the window is closed.
  void closeEvent(QCloseEvent* event) override;

 private:
  std::unique_ptr<Ui_MainWindow> ui_;
  int tickTimer_ = 0;
};

// The main window while it lives, else null.
MainWindow* mainWindow();
