// Categorised messages: what the error stream shows of them by default, what
// the rules turn on, and what a capture collects.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLoggingCategory>
#include <cstdio>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "core/async/log.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_home.h"

namespace {

// lcTest sits under the lumaro prefix; lcOther lies outside it and shows what a capture ignores.
LUMARO_LOG_CATEGORY(lcTest, "lumaro.test")
Q_LOGGING_CATEGORY(lcOther, "other.test")

// Everything written on file descriptor 2 while `write` runs.
std::string errorStreamOf(const std::function<void()>& write) {
  // stderr is flushed before and after the redirection, so buffered text lands in the right place:
  // earlier text stays out of the file, text written by the callable goes in.
  const std::string path = testHome() + "/stderr.txt";
  std::fflush(stderr);
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // fd 2 is saved, pointed at the file while the callable runs, then restored from the saved copy.
  const int saved = ::dup(2);
  ::dup2(file, 2);
  write();
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  ::close(file);
  std::string text;
  // Reads the whole file back in 4096-byte chunks; if it cannot be opened, the result is empty.
  if (FILE* in = std::fopen(path.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
    std::fclose(in);
  }
  return text;
}

}  // namespace

// By default debug lines are dropped, and info and warnings appear as their bare text, one line
// each, with no prefix.
TEST(Log, TheErrorStreamShowsInfoAndWarningsAsWrittenAndNoDebug) {
  const std::string shown = errorStreamOf([] {
    LUMARO_DEBUG(lcTest) << "minMaxFrameIndex: min = " << 0;
    LUMARO_INFO(lcTest) << "record open file " << "/tmp/a b.aux0" << " -> " << 7;
    LUMARO_WARNING(lcTest) << "sqlite error: " << 5 << ": database is locked";
  });
  EXPECT_EQ(shown, "record open file /tmp/a b.aux0 -> 7\nsqlite error: 5: database is locked\n");

  // Turns debug on for this category only; the empty rule set restores the defaults.
  QLoggingCategory::setFilterRules(QStringLiteral("lumaro.test.debug=true"));
  const std::string debug = errorStreamOf([] { LUMARO_DEBUG(lcTest) << "minMaxFrameIndex: min = " << 0; });
  QLoggingCategory::setFilterRules(QString());
  EXPECT_EQ(debug, "minMaxFrameIndex: min = 0\n");

  // The wildcard turns info off in every lumaro category; warnings still pass.
  QLoggingCategory::setFilterRules(QStringLiteral("lumaro.*.info=false"));
  const std::string quiet = errorStreamOf([] {
    LUMARO_INFO(lcTest) << "record open file";
    LUMARO_WARNING(lcTest) << "disk write failed";
  });
  QLoggingCategory::setFilterRules(QString());
  EXPECT_EQ(quiet, "disk write failed\n");
}

// A disabled line costs no formatting: its operands are not evaluated.
TEST(Log, ADisabledLineIsNotBuilt) {
  int built = 0;
  auto operand = [&] { return ++built; };
  // A capture without debug: the debug line is off, so its operand must never run.
  LogCapture log;
  LUMARO_DEBUG(lcTest) << operand();
  EXPECT_EQ(built, 0);
  LUMARO_INFO(lcTest) << operand();
  EXPECT_EQ(built, 1);
}

// Lines of several threads come out whole, one per message.
TEST(Log, LinesOfSeveralThreadsDoNotInterleave) {
  // 4 threads of 300 lines each must yield exactly 1200 lines, each seen once; interleaved writes
  // would leave fragments and a wrong count.
  constexpr int kThreads = 4, kLines = 300;
  const std::string shown = errorStreamOf([] {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([t] {
        for (int i = 0; i < kLines; ++i)
          LUMARO_INFO(lcTest) << "thread " << t << " line " << i << " of the disk write statistics";
      });
    for (std::thread& t : threads) t.join();
  });
  std::set<std::string> lines;
  std::size_t count = 0;
  // Splits on newlines: text after the last newline is neither counted nor kept.
  for (std::size_t at = 0, end; (end = shown.find('\n', at)) != std::string::npos; at = end + 1, ++count)
    lines.insert(shown.substr(at, end - at));
  EXPECT_EQ(count, std::size_t(kThreads * kLines));
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kLines; ++i)
      EXPECT_EQ(lines.count("thread " + std::to_string(t) + " line " + std::to_string(i) +
                            " of the disk write statistics"),
                1u);
}

TEST(Log, ACaptureCollectsCategoryLevelAndTextOfLumaroMessages) {
  {
    // Of four messages, two are kept: the debug line is off, and lcOther is not a lumaro category.
    LogCapture log;
    LUMARO_DEBUG(lcTest) << "off";
    LUMARO_INFO(lcTest) << "context: panodisplay enable";
    // A message from another thread is collected as well.
    std::thread([] { LUMARO_WARNING(lcTest) << "pano calib read: crc mismatch"; }).join();
    qCWarning(lcOther, "not ours");
    const std::vector<LogMessage> m = log.messages();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].category, "lumaro.test");
    EXPECT_EQ(m[0].type, QtInfoMsg);
    EXPECT_EQ(m[0].text, "context: panodisplay enable");
    EXPECT_EQ(m[1].type, QtWarningMsg);
    EXPECT_EQ(log.text(), "context: panodisplay enable\npano calib read: crc mismatch\n");
    log.clear();
    EXPECT_EQ(log.text(), "");
  }
  {
    // WithDebug turns debug on for as long as this capture lives.
    LogCapture log(LogCapture::WithDebug);
    LUMARO_DEBUG(lcTest) << "on";
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].type, QtDebugMsg);
  }
  // The rules are back as they were, and nothing is collected any more.
  EXPECT_FALSE(lcTest().isDebugEnabled());
  // After the captures are gone, info reaches the error stream again.
  EXPECT_EQ(errorStreamOf([] { LUMARO_INFO(lcTest) << "after"; }), "after\n");
}
