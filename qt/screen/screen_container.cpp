/*
 * Keeps a stack of named screens over a QStackedWidget. table_ maps each stacked-widget index to
 * the screen's name, context and widget, and stack_ lists those indices bottom first. open, pop,
 * popTo and popWhile change stack_ and then call showIndex. showIndex hides the old screen and
 * disables its context, then posts, enables and shows the new one, saves the stack and retitles
 * the window. start rebuilds the stack from the colon-separated setting, and the container
 * registers itself as the instance that Screen::setTitle reaches.
 */
#include "qt/screen/screen_container.h"

#include <QMainWindow>
#include <QSettings>
#include <QString>
#include <QStringList>

#include "core/settings/settings_future.h"
#include "qt/screen/screen.h"
#include "qt/screen/screen_factory.h"
#include "qt/screen/screen_log.h"

namespace {
ScreenContainer* g_instance = nullptr;
const char* const kScreensKey = "screens";
}  // namespace

ScreenContainer::ScreenContainer(QWidget* parent) : QStackedWidget(parent) { g_instance = this; }

ScreenContainer::~ScreenContainer() {
  if (g_instance == this) g_instance = nullptr;
  // Clears the current-screen future before the screens below are deleted.
  if (current_ >= 0) postCurrentScreen(nullptr);
  // Screens go before their contexts, so cleanups registered on a context
  // run after everything built inside it.
  for (auto& entry : table_) delete entry.second.screen;
  table_.clear();
}

ScreenContainer* ScreenContainer::instance() { return g_instance; }

void ScreenContainer::start(QMainWindow* window, const std::string& defaultName) {
  window_ = window;
  // Every page present before start is removed, so the first screen created lands at index 0.
  while (count() > 0) {
    QWidget* page = widget(0);
    removeWidget(page);
    delete page;
  }
  // "home:settings" opens home and then settings without showing either; names that fail to
  // instantiate are skipped. The top is shown once, at the end.
  const QStringList saved = QSettings().value(kScreensKey).toString().split(':');
  for (const QString& part : saved)
    if (!part.isEmpty()) open(part.toStdString(), false);
  if (stack_.empty())
    open(defaultName, true);
  else
    showIndex(stack_.back());
}

void ScreenContainer::open(const std::string& name, bool show) {
  // A name found on the stack is popped to rather than pushed, so no name appears twice on the
  // stack.
  for (int index : stack_) {
    if (table_.at(index).name == name) {
      popTo(name);
      return;
    }
  }
  // A screen created earlier and since popped is reused together with its context.
  for (auto& entry : table_) {
    if (entry.second.name == name) {
      stack_.push_back(entry.first);
      showIndex(entry.first);
      return;
    }
  }

  // The context exists before the screen, and the scope makes it current while the factory runs,
  // so what the constructor builds belongs to it.
  ContextRef context = createContext(name);
  Screen* screen = nullptr;
  {
    ContextScope scope(context);
    screen = ScreenFactory::instantiate(name, this);
  }
  // On failure the new context is dropped and the stack is unchanged.
  if (!screen) {
    LUMARO_WARNING(lcScreen) << "failed to instantiate screen " << name;
    return;
  }
  // addWidget returns the new page's index, which becomes the table key.
  const int index = addWidget(screen);
  table_[index] = Entry{name, context, screen};
  stack_.push_back(index);
  if (show) showIndex(index);
}

void ScreenContainer::popTo(const std::string& name) {
  while (!stack_.empty() && table_.at(stack_.back()).name != name) stack_.pop_back();
  showIndex(stack_.back());
}

void ScreenContainer::pop() {
  if (stack_.size() < 2) {
    LUMARO_WARNING(lcScreen) << "nothing to pop";
    return;
  }
  stack_.pop_back();
  showIndex(stack_.back());
}

void ScreenContainer::popWhile(const Callback1<bool, const std::string&>& predicate) {
  if (stack_.empty()) return;
  // Never empties the stack: the window always shows a screen.
  while (stack_.size() > 1 && predicate(table_.at(stack_.back()).name)) stack_.pop_back();
  showIndex(stack_.back());
}

void ScreenContainer::showIndex(int index) {
  // Showing the current screen again does nothing, so shown(), the save and the retitle are not
  // repeated.
  if (index == current_) return;
  // The old screen is hidden and its context disabled before the new context is enabled.
  if (current_ >= 0) {
    Entry& old = table_.at(current_);
    old.screen->hidden();
    old.context->disable();
    postCurrentScreen(nullptr);
  }
  current_ = index;
  Entry& entry = table_.at(index);
  postCurrentScreen(entry.screen);
  entry.context->enable();
  entry.screen->shown();
  setCurrentIndex(index);
  saveStack();
  updateWindowTitle();
}

void ScreenContainer::saveStack() const {
  // The stack home, settings is saved as "home:settings".
  std::string joined;
  for (int index : stack_) {
    if (!joined.empty()) joined += ':';
    joined += table_.at(index).name;
  }
  // Through the settings store, so a future that follows the key stays current.
  writeSetting<std::string>(kScreensKey, joined);
}

Screen* ScreenContainer::current() const {
  return current_ >= 0 ? table_.at(current_).screen : nullptr;
}

std::vector<std::string> ScreenContainer::stackNames() const {
  std::vector<std::string> names;
  for (int index : stack_) names.push_back(table_.at(index).name);
  return names;
}

void ScreenContainer::updateWindowTitle() {
  if (!window_) return;
  std::string title = titleNote_.empty() ? "Ardix Lumaro" : titleNote_ + " - Ardix Lumaro";
  const Screen* s = current();
  if (s && !s->title().empty()) title += " - " + s->title();
  window_->setWindowTitle(QString::fromStdString(title));
}

void ScreenContainer::setTitleNote(const std::string& note) {
  // An unchanged note skips the retitle.
  if (note == titleNote_) return;
  titleNote_ = note;
  updateWindowTitle();
}
