#pragma once
// Answers modal dialogs and message boxes the way an operator would: a
// timer watches for the next modal widget and runs the test's action on it
// from inside its modal loop.

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "tests/support/pump.h"

// Offers every modal widget that shows up (is exposed on the screen) within
// `timeoutMs` to `act` until it accepts one (returns true). The returned
// flag turns true then.
std::shared_ptr<bool> onNextModal(std::function<bool(QWidget*)> act, int timeoutMs = kPatienceMs);

// The same for the next modal widget of type W.
template <class W, class F>
std::shared_ptr<bool> onNext(F act, int timeoutMs = kPatienceMs) {
  return onNextModal([act](QWidget* w) -> bool {
    auto* typed = qobject_cast<W*>(w);
    if (typed) act(typed);
    return typed != nullptr;
  }, timeoutMs);
}

// What a message box said, read by answerNextBox.
struct BoxSeen {
  bool seen = false;
  QString title;
  QString text;
};
// Reads the next modal message box and presses its button `button` (a
// QMessageBox::StandardButton; 0 presses the default or escape button).
std::shared_ptr<BoxSeen> answerNextBox(int button = 0, int timeoutMs = kPatienceMs);
