#include "tests/cli/cli_runner.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/temp_home.h"

std::string shellQuoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

CliResult runCli(const std::string& program, const std::vector<std::string>& args, const std::string& cameras) {
  const std::string out = testHome() + "/cli.out", err = testHome() + "/cli.err";
  std::string command = "ARDIX_SIMCAM=" + shellQuoted(cameras) + " " + shellQuoted(program);
  for (const std::string& a : args) command += " " + shellQuoted(a);
  command += " >" + shellQuoted(out) + " 2>" + shellQuoted(err);
  const int raw = std::system(command.c_str());
  CliResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = readText(out);
  r.err = readText(err);
  return r;
}

void expectRefused(const std::string& program, const std::vector<RefusedCall>& calls, const std::string& cameras) {
  for (const RefusedCall& c : calls) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    CliResult r = runCli(program, c.args, cameras);
    EXPECT_EQ(r.status, c.status);
    EXPECT_FALSE(r.err.empty());
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
}
