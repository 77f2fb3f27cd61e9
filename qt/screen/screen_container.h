#pragma once
// The stack of screens inside the main window. Screens are created on first
// use and kept; pushing shows one (creating it inside a new execution context
// named after it), popping goes back. Only the shown screen's context is
// enabled, so hidden screens stop their producers. The stack is saved to the
// setting "screens" on every change and restored by start. Main thread only.

#include <QStackedWidget>
#include <map>
#include <string>
#include <vector>

#include "core/async/context.h"
#include "core/async/dispatch.h"

class QMainWindow;
class Screen;

class ScreenContainer : public QStackedWidget {
  Q_OBJECT

 public:
  explicit ScreenContainer(QWidget* parent = nullptr);
  ~ScreenContainer() override;

  // The container while it lives, else null.
  static ScreenContainer* instance();

  // Drops the placeholder pages, then restores the saved stack or, when it
  // yields nothing, opens `defaultName`. Called once at start-up.
  void start(QMainWindow* window, const std::string& defaultName);

  // Opens the screen `name` and shows it.
  void push(const std::string& name) { open(name, true); }
  // A name already on the stack pops everything above it; a known name is
  // pushed again; a new name is created (and shown when `show`).
  void open(const std::string& name, bool show = true);
  // Goes back one screen; the last one stays.
  void pop();
  // Pops while `predicate` holds for the top screen's name (the last screen
  // stays), then shows the top.
  void popWhile(const Callback1<bool, const std::string&>& predicate);

  // The screen on display, or null.
  Screen* current() const;
  // Names on the stack, bottom first.
  std::vector<std::string> stackNames() const;
  // The note (when there is one) and " - ", "Ardix Lumaro", plus " - " and
  // the current screen's title if it has one.
  void updateWindowTitle();
  // What every screen's title starts with while it is set (a take
  // recording); empty for none.
  void setTitleNote(const std::string& note);

 private:
  struct Entry {
    std::string name;
    ContextRef context;
    Screen* screen = nullptr;
  };

  void popTo(const std::string& name);
  void showIndex(int index);
  void saveStack() const;

  QMainWindow* window_ = nullptr;
  std::string titleNote_;
  int current_ = -1;
  std::map<int, Entry> table_;  // by stacked-widget index
  std::vector<int> stack_;      // bottom first
};
