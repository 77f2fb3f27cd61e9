#pragma once
// UIFunc: a future-to-widget binding. Its callable runs once at construction
// with the current values and again on every notification of a trigger. The
// binding is a QObject child of the widget (or binding) it serves, so it dies
// with it and a destroyed widget is never updated. Main thread only.

#include <QObject>
#include <initializer_list>
#include <memory>
#include <utility>

#include "core/async/future.h"

class UIFunc : public QObject {
  Q_OBJECT

 public:
  ~UIFunc() override;

 protected:
  explicit UIFunc(QObject* parent);
  // Connects the non-empty triggers to the binding's function future and
  // runs it at once. Called by the subclass once its callable is in place.
  void start(std::initializer_list<FutureHandle> triggers);
  virtual void run() = 0;

 private:
  // Cleared at destruction: a function future still running (the callable
  // may destroy its own widget) then finds no binding to call.
  std::shared_ptr<UIFunc*> self_;
  FutureHandle func_;
  int running_ = 0;
};

template <class F>
class UIFunc_ : public UIFunc {
 public:
  UIFunc_(QObject* parent, std::initializer_list<FutureHandle> triggers, F f) : UIFunc(parent), f_(std::move(f)) {
    start(triggers);
  }

 protected:
  void run() override { f_(); }

 private:
  F f_;
};

// Runs `f` now and whenever `trigger` notifies, for as long as `parent` lives.
template <class F>
UIFunc* uiFunc(QObject* parent, const FutureHandle& trigger, F f) {
  return new UIFunc_<F>(parent, {trigger}, std::move(f));
}
// The same with several triggers.
template <class F>
UIFunc* uiFunc(QObject* parent, std::initializer_list<FutureHandle> triggers, F f) {
  return new UIFunc_<F>(parent, triggers, std::move(f));
}
