#include "qt/bind/uifunc.h"

#include <QTimer>

#include "core/async/function_future.h"

UIFunc::UIFunc(QObject* parent) : QObject(parent), self_(std::make_shared<UIFunc*>(this)) {}

UIFunc::~UIFunc() {
  *self_ = nullptr;
  if (running_ > 0) {
    // We are inside our function future's evaluation: it must outlive the
    // pass, so let the event loop drop the last reference.
    QTimer::singleShot(0, [keep = func_]() {});
  }
}

void UIFunc::start(std::initializer_list<FutureHandle> triggers) {
  auto call = [self = self_]() {
    UIFunc* f = *self;
    if (!f) return;
    ++f->running_;
    f->run();
    if (*self) --f->running_;
  };
  auto* ff = new FunctionFutureImpl(std::make_unique<FunctionFutureDispatchM0_<void, decltype(call)>>(this, call));
  for (const FutureHandle& t : triggers)
    if (t) ::connect(t.get(), ff);
  func_ = FutureHandle::adopt(ff);
  activateNow(ff);
}
