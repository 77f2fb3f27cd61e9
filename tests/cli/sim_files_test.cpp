// The simulated camera's memory files: commands that only read takes never
// create them.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/usb/sim/sim_file_store.h"
#include "tests/cli/cli_runner.h"
#include "tests/support/temp_home.h"

namespace {

CliResult cli(const std::vector<std::string>& args) { return runCli(LUMARO_CLI, args); }

TEST(SimulatedCameraFiles, CommandsThatOnlyReadTakesDoNotCreateThem) {
  const CliResult record = cli({"record", "vexa5u3mt9v022:SIM0001", "--seconds", "1", "--take", "Reader"});
  // 3: a busy machine made the simulated camera miss captures.
  ASSERT_EQ(record.status, recordStatusFor(record.out)) << record.err;
  const std::filesystem::path memories = simDataDirectory();
  ASSERT_TRUE(std::filesystem::exists(memories / "SIM0001.flash")) << "the recording used the camera";
  std::filesystem::remove_all(memories);

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"takes"}, {"verify", "Reader"},
        {"export", "Reader", "--format", "PNG", "--out", testHome() + "/out"}}) {
    SCOPED_TRACE(args[0]);
    const CliResult r = cli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(std::filesystem::exists(memories));
  }
}

}  // namespace
