#pragma once
// Collects the lumaro log messages (category, level, text) of any thread
// while it lives, instead of the error stream showing them, so tests can
// read the lines the code under test logs. Other categories (Qt's own) go on
// to the handler that was there before. One capture at a time.

#include <QtGlobal>
#include <string>
#include <vector>

struct LogMessage {
  std::string category;  // "lumaro.record"
  QtMsgType type;        // QtDebugMsg, QtInfoMsg, QtWarningMsg, ...
  std::string text;
};

class LogCapture {
 public:
  enum Levels { DefaultLevels, WithDebug };
  // WithDebug turns the debug lines of every lumaro category on while the
  // capture lives.
  explicit LogCapture(Levels levels = DefaultLevels);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogMessage> messages() const;
  // Every message's text and a line end, as the error stream would show them.
  std::string text() const;
  void clear();

 private:
  QtMessageHandler previous_;
  bool debug_;
};
