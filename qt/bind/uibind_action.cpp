/*
 * Entries built before start-up wait in a process-wide multimap keyed by order.
 * installPendingActions sets the ready flag and installs the entries that still live, in key
 * order; after that, each new entry installs itself from its constructor. Installing creates the
 * QAction as a child of the entry, binds its text, enabled and checked state to futures through
 * uiFunc, connects triggering to the dispatch, and walks the path to a menu, adding any missing
 * menus under the window's menu bar.
 */
#include "qt/bind/uibind_action.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStringList>
#include <map>

#include "qt/bind/uifunc.h"

namespace {

struct Pending {
  // Once set, constructors install at once instead of queueing.
  bool menusReady = false;
  // Entries die with their window; a dead one is skipped at installation.
  std::multimap<int, QPointer<UIBindAction>> actions;
};

Pending& pending() {
  // A function-local static exists on first use, so entries created during static initialisation
  // find it.
  static Pending p;
  return p;
}

// The sub-menu titled `title` among `actions`, or null. An entry with that
// text but no menu is not a menu to descend into.
QMenu* findMenu(const QList<QAction*>& actions, const QString& title) {
  for (QAction* a : actions)
    if (a->text() == title && a->menu()) return a->menu();
  return nullptr;
}

}  // namespace

UIBindAction::UIBindAction(QMainWindow* window, int order, std::string menuPath, Future_<std::string> text,
                           std::string shortcut, Future_<bool> enabled,
                           std::unique_ptr<UIBindActionDispatch> dispatch)
    : QObject(window),
      window_(window),
      order_(order),
      menuPath_(std::move(menuPath)),
      text_(std::move(text)),
      shortcut_(std::move(shortcut)),
      enabled_(std::move(enabled)),
      dispatch_(std::move(dispatch)) {
  if (pending().menusReady)
    install();
  else
    pending().actions.emplace(order_, this);
}

void UIBindAction::installPendingActions() {
  Pending& p = pending();
  p.menusReady = true;
  // A moved-from multimap is valid but unspecified, hence the clear.
  auto actions = std::move(p.actions);
  p.actions.clear();
  for (auto& entry : actions)
    if (entry.second) entry.second->install();
}

bool UIBindAction::menusReady() { return pending().menusReady; }

void UIBindAction::triggered(bool) {
  if (dispatch_) dispatch_->invoke();
}

void UIBindAction::install() {
  // The placeholder text shows until the text future is ready; the action is a child of this
  // entry, which is a child of the window.
  action_ = new QAction(QStringLiteral("--"), this);
  QAction* a = action_;
  if (text_) {
    uiFunc(a, text_, [a, text = text_]() {
      if (text.isReady()) a->setText(QString::fromStdString(text.value()));
    });
  }
  if (enabled_) {
    uiFunc(a, enabled_, [a, enabled = enabled_]() {
      if (enabled.isReady()) a->setEnabled(enabled.value());
    });
  }
  // followChecked may have run before installation; its stored future is bound here.
  if (checked_) bindChecked();
  connect(a, &QAction::triggered, this, &UIBindAction::triggered);
  if (!shortcut_.empty()) a->setShortcut(QKeySequence(QString::fromStdString(shortcut_)));

  // Walk the menu path, creating the menus that are missing.
  QMenuBar* bar = window_->menuBar();
  QMenu* menu = nullptr;
  // "&Recording|Export" finds or adds "&Recording" in the bar, then "Export" inside it; split
  // always yields at least one title, so `menu` is never null afterwards.
  for (const QString& title : QString::fromStdString(menuPath_).split(QLatin1Char('|'))) {
    QMenu* next = findMenu(menu ? menu->actions() : bar->actions(), title);
    if (!next) next = menu ? menu->addMenu(title) : bar->addMenu(title);
    menu = next;
  }
  menu->addAction(a);
}

void UIBindAction::followChecked(Future_<bool> checked) {
  checked_ = std::move(checked);
  // Before installation, only the future is kept.
  if (action_) bindChecked();
}

void UIBindAction::bindChecked() {
  QAction* a = action_;
  a->setCheckable(true);
  // A future that is not ready shows unchecked.
  uiFunc(a, checked_, [a, checked = checked_]() { a->setChecked(checked.isReady() && checked.value()); });
}

UIBindAction* bindToggleAction(QMainWindow* window, int order, std::string menuPath, const std::string& text,
                               std::string shortcut, Future_<bool> state) {
  UIBindAction* entry = bindAction(window, order, std::move(menuPath), text, std::move(shortcut), {},
                                   [state] { assignFuture(state, !(state.isReady() && state.value())); });
  entry->followChecked(state);
  return entry;
}
