/*
 * Routes Qt messages through one process-wide handler that, while a LogCapture lives, stores
 * lumaro-category messages in a shared vector instead of passing them on, and forwards all other
 * messages to the handler installed before. The constructor arms capturing before installing the
 * handler, and the destructor restores the old handler before disarming. messages, text and clear
 * read or reset the shared vector under the same mutex.
 */
#include "tests/support/log_capture.h"

#include <QLoggingCategory>
#include <atomic>
#include <cassert>
#include <mutex>

#include "core/async/log.h"

namespace {

std::mutex captureMutex;  // guards captured and capturing
std::vector<LogMessage> captured;
bool capturing = false;
// Atomic because the handler runs on whatever thread logs, outside the mutex.
std::atomic<QtMessageHandler> forwardTo{nullptr};  // the handler the capture replaced

void captureHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (isLumaroCategory(context.category)) {
    std::lock_guard<std::mutex> lock(captureMutex);
    // Read under the lock, so a message arriving while the destructor runs is either stored or
    // forwarded, never half-stored.
    if (capturing) {
      captured.push_back(LogMessage{context.category, type, message.toStdString()});
      return;
    }
  }
  const QtMessageHandler next = forwardTo.load();
  if (next) next(type, context, message);
}

}  // namespace

LogCapture::LogCapture(Levels levels) : debug_(levels == WithDebug) {
  {
    std::lock_guard<std::mutex> lock(captureMutex);
    // Checked only in builds without NDEBUG.
    assert(!capturing && "one LogCapture at a time");
    captured.clear();
    capturing = true;
  }
  // setFilterRules replaces every earlier rule; the destructor's empty string removes them again.
  if (debug_) QLoggingCategory::setFilterRules(QStringLiteral("lumaro.*.debug=true"));
  previous_ = qInstallMessageHandler(captureHandler);
  forwardTo.store(previous_);
}

LogCapture::~LogCapture() {
  qInstallMessageHandler(previous_);
  if (debug_) QLoggingCategory::setFilterRules(QString());
  std::lock_guard<std::mutex> lock(captureMutex);
  capturing = false;
  captured.clear();
}

std::vector<LogMessage> LogCapture::messages() const {
  std::lock_guard<std::mutex> lock(captureMutex);
  // Returns a copy, so callers can iterate while other threads keep logging.
  return captured;
}

std::string LogCapture::text() const {
  std::string all;
  for (const LogMessage& m : messages()) all += m.text + "\n";
  return all;
}

void LogCapture::clear() {
  std::lock_guard<std::mutex> lock(captureMutex);
  captured.clear();
}
