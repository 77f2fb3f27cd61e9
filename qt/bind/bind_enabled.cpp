/*
 * Guards each non-null widget with a QPointer, so widgets deleted later are skipped, and sets
 * their enabled state from the future whenever uiFunc runs the callback.
 */
#include "qt/bind/bind_enabled.h"

#include <QPointer>
#include <QWidget>
#include <vector>

#include "qt/bind/uifunc.h"

void bindEnabled(QObject* parent, const Future_<bool>& enabled, std::initializer_list<QWidget*> widgets) {
  if (!enabled) return;
  std::vector<QPointer<QWidget>> targets;
  for (QWidget* w : widgets)
    if (w) targets.emplace_back(w);
  uiFunc(parent, enabled, [enabled, targets]() {
    if (!enabled.isReady()) return;
    for (const auto& w : targets)
      if (w) w->setEnabled(enabled.value());
  });
}
