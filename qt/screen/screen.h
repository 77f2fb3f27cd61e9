#pragma once
// Base of every full-window screen. A screen is created once, by name, by the
// ScreenContainer inside its own execution context, and kept while the
// program runs; `shown` and `hidden` tell it when it comes and goes.

#include <QWidget>
#include <string>

#include "core/async/value_future.h"

class Screen : public QWidget {
  Q_OBJECT

 public:
  // Takes its name from the factory call that creates it.
  explicit Screen(QWidget* parent = nullptr);
  ~Screen() override;

  const std::string& name() const { return name_; }
  // The screen's own text, empty at construction; what it means is up to
  // the subclass.
  const ValueFuture_<std::string>& text() const { return text_; }
  // Shown in the main window's title while the screen is current.
  const std::string& title() const { return title_; }

  // After the screen has become current.
  virtual void shown() {}
  // Before another screen replaces it.
  virtual void hidden() {}

 protected:
  void setTitle(const std::string& title);

 private:
  std::string name_;
  ValueFuture_<std::string> text_;
  std::string title_;
};

// The screen on display, null when none; ready with null from start.
// Main thread only.
Future_<Screen*> currentScreen();
// Posts `screen` as the current screen (any thread; applied on the main one).
void postCurrentScreen(Screen* screen);
