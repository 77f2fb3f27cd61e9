#pragma once
// Categorised messages on Qt's logging (QLoggingCategory). Each subsystem has
// a category "lumaro.<subsystem>" (declared in its <subsystem>_log.h with
// LUMARO_LOG_CATEGORY); info and warning lines are on by default, debug lines
// off, and QT_LOGGING_RULES changes either ("lumaro.*.debug=true",
// "lumaro.gl.info=false").
//
//   LUMARO_INFO(lcRecord) << "record open file " << path << " -> " << fd;
//
// A line is built with std::ostream's operators (the types of this tree print
// themselves that way) and only when its category and level are enabled.
// installLogHandler() makes Qt write a lumaro message as its bare text and a
// line end on the standard error stream, so lines read as they always did;
// other categories (Qt's own) keep Qt's format.
//
// Threads: any. A line goes out in one write, so lines of several threads do
// not interleave.

#include <QLoggingCategory>
#include <sstream>

// Defines `function()`, the category `name` (on from info up by default).
#define LUMARO_LOG_CATEGORY(function, name)                     \
  inline const QLoggingCategory& function() {                  \
    static const QLoggingCategory category(name, QtInfoMsg);   \
    return category;                                           \
  }

// One message: collects its text and hands it to Qt's logging when it ends.
class LogLine {
 public:
  LogLine(const QLoggingCategory& category, QtMsgType type) : category_(category), type_(type) {}
  ~LogLine();
  LogLine(const LogLine&) = delete;
  LogLine& operator=(const LogLine&) = delete;

  std::ostream& stream() { return text_; }

 private:
  const QLoggingCategory& category_;
  QtMsgType type_;
  std::ostringstream text_;
};

bool logEnabled(const QLoggingCategory& category, QtMsgType type);

#define LUMARO_LOG_(category, type)                                                              \
  for (bool lumaroLogOn_ = logEnabled(category(), type); lumaroLogOn_; lumaroLogOn_ = false) \
  LogLine(category(), type).stream()

// Something failed or was refused; on by default.
#define LUMARO_WARNING(category) LUMARO_LOG_(category, QtWarningMsg)
// What the program did or measured; on by default.
#define LUMARO_INFO(category) LUMARO_LOG_(category, QtInfoMsg)
// Detail for the developer; off unless QT_LOGGING_RULES turns it on.
#define LUMARO_DEBUG(category) LUMARO_LOG_(category, QtDebugMsg)

// Installs the handler described above (once; later calls do nothing).
// Both programs call it first thing, and so does every test program.
void installLogHandler();

// Writes `message` and a line end on the standard error stream in one write.
void writeErrorLine(const QString& message);

// Whether `category` names one of this tree's categories ("lumaro.").
bool isLumaroCategory(const char* category);

// The message-time categories of core/async itself.
LUMARO_LOG_CATEGORY(lcAsync, "lumaro.async")
LUMARO_LOG_CATEGORY(lcStartup, "lumaro.startup")
