#include "qt/screen/screen.h"

#include "qt/screen/screen_container.h"
#include "qt/screen/screen_factory.h"

namespace {
// Never destroyed: screens may outlive static destruction order.
const ValueFuture_<Screen*>& currentScreenValue() {
  static auto* f = new ValueFuture_<Screen*>(makeValueFuture<Screen*>(nullptr));
  return *f;
}
}  // namespace

Future_<Screen*> currentScreen() { return currentScreenValue(); }

void postCurrentScreen(Screen* screen) { currentScreenValue().post(screen); }

Screen::Screen(QWidget* parent)
    : QWidget(parent), name_(instantiationName()), text_(makeValueFuture<std::string>()) {
  postCurrentScreen(this);
}

Screen::~Screen() {
  // Nobody may read a dangling pointer from the current-screen future.
  if (currentScreenValue().impl()->get() == this) currentScreenValue().set(nullptr);
}

void Screen::setTitle(const std::string& title) {
  title_ = title;
  ScreenContainer* c = ScreenContainer::instance();
  if (c && c->current() == this) c->updateWindowTitle();
}
