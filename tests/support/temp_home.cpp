/*
 * Gives each GoogleTest test a fresh temporary HOME: a listener creates a TempHome at each test
 * start and destroys it at each test end. The constructor makes the directory, points HOME, the
 * XDG variables and QSettings at it and records it for testHome(); the destructor removes it,
 * restores HOME and clears the record.
 */
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QSettings>

#include <filesystem>
#include <memory>
#include <stdexcept>

namespace {
// Empty between tests, when no TempHome lives.
std::string g_current;

void setEnv(const char* k, const std::string& v) { ::setenv(k, v.c_str(), 1); }

class TempHomeListener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { home_ = std::make_unique<TempHome>(); }
  void OnTestEnd(const ::testing::TestInfo&) override { home_.reset(); }
  std::unique_ptr<TempHome> home_;
};
}  // namespace

TempHome::TempHome() {
  const char* tmp = ::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp.
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/lumaro-test-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so path_ is copied from templ afterwards.
  if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
  const char* old = ::getenv("HOME");
  // An unset HOME is restored as an empty one.
  oldHome_ = old ? old : "";
  setEnv("HOME", path_);
  setEnv("XDG_CONFIG_HOME", path_ + "/.config");
  setEnv("XDG_DATA_HOME", path_ + "/.local/share");
  setEnv("XDG_CACHE_HOME", path_ + "/.cache");
  std::filesystem::create_directories(path_ + "/Documents");
  std::filesystem::create_directories(path_ + "/.cache");  // Mesa keeps its shader cache here
  // QSettings fixes its user directory at first use and caches what it read;
  // point it at this home so each test starts with empty settings.
  const QString config = QString::fromStdString(path_ + "/.config");
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
  g_current = path_;
}

TempHome::~TempHome() {
  std::error_code ec;
  // Setting LUMARO_KEEP_TEST_HOME keeps the directory for inspection; removal errors are ignored.
  if (!::getenv("LUMARO_KEEP_TEST_HOME")) std::filesystem::remove_all(path_, ec);
  setEnv("HOME", oldHome_);
  g_current.clear();
}

const std::string& testHome() { return g_current; }

void installTempHomeListener() {
  ::testing::UnitTest::GetInstance()->listeners().Append(new TempHomeListener);
}
