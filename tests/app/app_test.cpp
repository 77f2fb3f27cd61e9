#include <gtest/gtest.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdlib>

#include "tests/support/pump.h"

// The program starts with "-console", lists its screens on the error stream
// and keeps running until it is told to stop; SIGTERM ends it like File,
// Exit (an orderly shut-down with exit status 0).
TEST(LumaroProgram, StartsWithConsoleAndListsTheScreens) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
  QProcess lumaro;
  lumaro.start(QStringLiteral(LUMARO_BINARY), {QStringLiteral("-console")});
  ASSERT_TRUE(lumaro.waitForStarted());

  // Qt may write its own warnings first; the line must stand on its own.
  auto listed = [](const QByteArray& err) {
    const int at = err.indexOf("Supported screens: ");
    return at >= 0 && (at == 0 || err[at - 1] == '\n') && err.indexOf('\n', at) > at;
  };
  QByteArray err;
  QElapsedTimer t;
  t.start();
  while (!listed(err) && t.elapsed() < kPatienceMs && lumaro.state() == QProcess::Running) {
    lumaro.waitForReadyRead(100);
    err += lumaro.readAllStandardError();
  }
  EXPECT_TRUE(listed(err)) << err.toStdString();
  EXPECT_EQ(lumaro.state(), QProcess::Running);

  lumaro.terminate();
  EXPECT_TRUE(lumaro.waitForFinished(kPatienceMs));
  err += lumaro.readAllStandardError();
  EXPECT_EQ(lumaro.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(lumaro.exitCode(), 0);
  EXPECT_NE(err.indexOf("quit requested by signal\n"), -1) << err.toStdString();
}
