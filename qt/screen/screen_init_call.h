#pragma once
// Named module initialisers with dependencies. Each feature registers one
// static ScreenInitCall; start-up runs them all in dependency order with the
// main window (that is how menus and dialogs attach themselves) and exit runs
// their finalisers in reverse. Main thread only, apart from registration
// during static construction.

#include <initializer_list>
#include <string>
#include <vector>

class QMainWindow;

class ScreenInitCall {
 public:
  using Func = void (*)(QMainWindow* window);

  // Either function may be null. Empty dependency names are dropped.
  ScreenInitCall(std::string name, Func init, Func deinit = nullptr,
                 std::initializer_list<std::string> dependencies = {});
  ~ScreenInitCall();
  ScreenInitCall(const ScreenInitCall&) = delete;
  ScreenInitCall& operator=(const ScreenInitCall&) = delete;

  const std::string& name() const { return name_; }
  const std::vector<std::string>& dependencies() const { return dependencies_; }

  // Runs every registered initialiser once, dependencies first, registry
  // (name) order otherwise.
  static void runAll(QMainWindow* window);
  // Runs the finalisers of the last runAll in reverse order.
  static void runFinalisers(QMainWindow* window);
  // Names in the order their initialisers ran in the last runAll.
  static std::vector<std::string> runOrder();

 private:
  static void run(const std::string& name, QMainWindow* window);

  std::string name_;
  Func init_;
  Func deinit_;
  std::vector<std::string> dependencies_;
  bool done_ = false;
};
