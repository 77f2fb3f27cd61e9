#pragma once
// UIBindAction: a menu entry bound to futures. Entries created while the
// module initialisers run wait until installPendingActions() (start-up),
// which installs them in ascending order (equal orders in creation order);
// later entries are installed at once. Menus are created when first needed,
// so the order values decide the order of the menus in the menu bar too.
// Main thread only.

#include <QObject>
#include <memory>
#include <string>
#include <utility>

#include "core/async/future.h"
#include "qt/bind/future_assign.h"

class QAction;
class QMainWindow;

class UIBindActionDispatch {
 public:
  virtual ~UIBindActionDispatch() = default;
  virtual void invoke() = 0;
};

template <class F>
class UIBindActionDispatch_ : public UIBindActionDispatch {
 public:
  explicit UIBindActionDispatch_(F f) : f_(std::move(f)) {}
  void invoke() override { f_(); }

 private:
  F f_;
};

class UIBindAction : public QObject {
  Q_OBJECT

 public:
  // `menuPath`: menu titles separated by "|", outermost first ("&File",
  // "&Recording|Export"), mnemonics included. `shortcut`: a key sequence
  // text such as "Ctrl+M", or empty. An empty `enabled` means always enabled.
  UIBindAction(QMainWindow* window, int order, std::string menuPath, Future_<std::string> text,
               std::string shortcut, Future_<bool> enabled, std::unique_ptr<UIBindActionDispatch> dispatch);

  // Marks menus ready and installs the waiting entries. Called once at start-up.
  static void installPendingActions();
  static bool menusReady();

  // Makes the entry checkable, its check mark following `checked`.
  void followChecked(Future_<bool> checked);

  // Null until installed.
  QAction* action() const { return action_; }
  int order() const { return order_; }

 public slots:
  void triggered(bool checked);

 private:
  void install();
  void bindChecked();

  QMainWindow* window_;
  int order_;
  std::string menuPath_;
  Future_<std::string> text_;
  std::string shortcut_;
  Future_<bool> enabled_;
  std::unique_ptr<UIBindActionDispatch> dispatch_;
  Future_<bool> checked_;
  QAction* action_ = nullptr;
};

// An entry with a fixed text that runs `f` when chosen.
template <class F>
UIBindAction* bindAction(QMainWindow* window, int order, std::string menuPath, const std::string& text,
                         std::string shortcut, Future_<bool> enabled, F f);

// A checkable entry showing the value of `state` (a value future); choosing
// it assigns the opposite value.
UIBindAction* bindToggleAction(QMainWindow* window, int order, std::string menuPath, const std::string& text,
                               std::string shortcut, Future_<bool> state);

template <class F>
UIBindAction* bindAction(QMainWindow* window, int order, std::string menuPath, const std::string& text,
                         std::string shortcut, Future_<bool> enabled, F f) {
  return new UIBindAction(window, order, std::move(menuPath), constantFuture<std::string>(text),
                          std::move(shortcut), std::move(enabled),
                          std::make_unique<UIBindActionDispatch_<F>>(std::move(f)));
}
