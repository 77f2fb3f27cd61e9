/*
 * Routes this tree's log lines: LogLine's destructor hands its collected text to Qt's logger at
 * its level, and the installed handler writes messages of "lumaro." categories as bare text on
 * standard error, while passing every other message to the handler that was installed before it.
 */
#include "core/async/log.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

std::atomic<QtMessageHandler> previousHandler{nullptr};

void lumaroMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (isLumaroCategory(context.category)) {
    writeErrorLine(message);
    return;
  }
  const QtMessageHandler previous = previousHandler.load();
  if (previous) previous(type, context, message);
}

}  // namespace

LogLine::~LogLine() {
  const std::string text = text_.str();
  QMessageLogger logger;
  switch (type_) {
    case QtDebugMsg:
      logger.debug(category_, "%s", text.c_str());
      break;
    case QtInfoMsg:
      logger.info(category_, "%s", text.c_str());
      break;
    // Any other level, critical included, goes out as a warning.
    default:
      logger.warning(category_, "%s", text.c_str());
      break;
  }
}

bool logEnabled(const QLoggingCategory& category, QtMsgType type) { return category.isEnabled(type); }

// Only the first seven characters, the length of "lumaro.", are compared, so "lumaro.gl" matches
// and a null category does not.
bool isLumaroCategory(const char* category) { return category && std::strncmp(category, "lumaro.", 7) == 0; }

void writeErrorLine(const QString& message) {
  QByteArray line = message.toUtf8();
  line.append('\n');
  std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
  std::fflush(stderr);
}

void installLogHandler() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  previousHandler.store(qInstallMessageHandler(lumaroMessageHandler));
}
