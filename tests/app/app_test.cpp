#include <gtest/gtest.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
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

// With a simulated colour camera the program reaches its first picture and
// writes each start-up milestone once, in order, with growing times.
TEST(LumaroProgram, WritesItsStartUpMilestonesUpToTheFirstPicture) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
  QProcess lumaro;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("ARDIX_SIMCAM"), QStringLiteral("SIM0001"));
  lumaro.setProcessEnvironment(env);
  lumaro.start(QStringLiteral(LUMARO_BINARY), {QStringLiteral("-console")});
  ASSERT_TRUE(lumaro.waitForStarted());

  const QRegularExpression line(QStringLiteral("^startup: (\\d+) ms, processor (\\d+) ms: (.+)$"),
                                QRegularExpression::MultilineOption);
  QByteArray err;
  QElapsedTimer t;
  t.start();
  while (!err.contains("ms: first picture\n") && t.elapsed() < 60000 && lumaro.state() == QProcess::Running) {
    lumaro.waitForReadyRead(100);
    err += lumaro.readAllStandardError();
  }
  lumaro.terminate();
  EXPECT_TRUE(lumaro.waitForFinished(10000));

  QStringList names;
  long last = -1;
  for (auto it = line.globalMatch(QString::fromUtf8(err)); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    EXPECT_GE(m.captured(1).toLong(), last) << m.captured(0).toStdString();
    last = m.captured(1).toLong();
    names << m.captured(3);
  }
  const QStringList inOrder{"application created", "window shown", "camera listed", "camera opened",
                            "first camera frame", "first panorama", "first picture"};
  int at = -1;
  for (const QString& name : inOrder) {
    EXPECT_EQ(names.count(name), 1) << name.toStdString() << "\n" << err.toStdString();
    EXPECT_GT(names.indexOf(name), at) << name.toStdString();
    at = std::max(at, int(names.indexOf(name)));
  }
  EXPECT_TRUE(names.contains("camera set up"));
  EXPECT_TRUE(names.contains("calibration read"));
}
