// lumaro-cli against a simulated camera (ARDIX_SIMCAM): its summary lines
// and its exit statuses.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/device/register_program.h"
#include "tests/cli/cli_runner.h"

namespace {

using Result = CliResult;

// Runs the built tool with ARDIX_SIMCAM set to `cameras`, so each test chooses which simulated
// cameras exist; by default that is the single camera SIM0001.
Result cli(const std::vector<std::string>& args, const std::string& cameras = "SIM0001") {
  return runCli(LUMARO_CLI, args, cameras);
}

// The path `cameras` prints for the default simulated camera; the commands below reach the camera
// by this text.
const char kPath[] = "vexa5u3mt9v022:SIM0001";

TEST(LumaroCli, CamerasListsEveryPathThenTheCount) {
  Result one = cli({"cameras"});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out, "vexa5u3mt9v022:SIM0001\ncameras=1\n");
  // The serials are given as SIM0002 then SIM0001, yet the listing shows SIM0001 first.
  Result two = cli({"cameras"}, "SIM0002,SIM0001");
  EXPECT_EQ(two.out, "vexa5u3mt9v022:SIM0001\nvexa5u3mt9v022:SIM0002\ncameras=2\n");
  // An empty camera list is not an error: status 0, and the count line is the whole output.
  Result none = cli({"cameras"}, "");
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "cameras=0\n");
}

// The manual page is made from these two texts.
TEST(LumaroCli, VersionAndHelpGoToStandardOutput) {
  Result version = cli({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "lumaro-cli " LUMARO_VERSION "\n");
  Result help = cli({"--help"});
  EXPECT_EQ(help.status, 0);
  // rfind from position 0 can only match at the start, so this checks that the usage line opens
  // the help text.
  EXPECT_EQ(help.out.rfind("Usage: lumaro-cli COMMAND [ARGUMENTS]\n", 0), 0u) << help.out;
  for (const char* line : {"\n  cameras   ", "\n  stream PATH [--seconds S] [--stitched [--no-blending]]\n", "\n  --version   "})
    EXPECT_NE(help.out.find(line), std::string::npos) << line;
  EXPECT_EQ(cli({}).out, "") << "without a command the usage goes to standard error";
}

TEST(LumaroCli, StreamEndsWithItsSummaryLine) {
  Result r = cli({"stream", kPath, "--seconds", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::smatch m;
  // regex_match needs the whole output to be this one line, so any other text on standard output
  // fails the test; the dropped count is captured but not judged.
  const std::regex summary(
      R"(^frames=(\d+) seconds=[0-9.]+ fps=[0-9.]+ width=752 height=2400 regions=5 dropped=(\d+)\n$)");
  ASSERT_TRUE(std::regex_match(r.out, m, summary)) << r.out;
  EXPECT_GT(std::stoi(m[1]), 0);
}

TEST(LumaroCli, StitchedStreamCountsPanoramasWithTheRawFrameHeader) {
  Result r = cli({"stream", kPath, "--seconds", "2", "--stitched"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The simulated camera's calibration crops 20 rows (offsets from -8 to 12).
  const std::regex output(
      R"(^last frame: source=vexa5u3mt9v022:SIM0001 stream_uid=[0-9a-f]{32} timestamp=\d+ index=\d+\n)"
      R"(frames=(\d+) seconds=[0-9.]+ fps=[0-9.]+ width=3360 height=460 regions=0 dropped=\d+\n$)");
  std::smatch m;
  // regex_match again spans the whole output, so the header line and the summary must be the only
  // two lines.
  ASSERT_TRUE(std::regex_match(r.out, m, output)) << r.out;
  EXPECT_GT(std::stoi(m[1]), 0);
}

TEST(LumaroCli, StitchedStreamWithoutBlendingPlacesThePicturesEdgeToEdge) {
  Result r = cli({"stream", kPath, "--seconds", "2", "--stitched", "--no-blending"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\nframes=[1-9]\d* .* width=3760 height=480 regions=0 )"))) << r.out;
}

TEST(LumaroCli, EepromPrintsTheNameAndTheCalibrationRecord) {
  Result r = cli({"eeprom", kPath});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "name: \"Ardix SIM0001\"\n"
            "active preset: 0\n"
            "preset 0: s0x=96 s0y=6 s1x=112 s1y=-8 s2x=88 s2y=12 s3x=104 s3y=-4 (active)\n"
            "preset 1: s0x=96 s0y=6 s1x=112 s1y=-8 s2x=88 s2y=12 s3x=104 s3y=-4\n"
            "preset 2: s0x=96 s0y=6 s1x=112 s1y=-8 s2x=88 s2y=12 s3x=104 s3y=-4\n"
            "name=\"Ardix SIM0001\" active=0 crc=ok\n");
}

TEST(LumaroCli, RegsPrintsTheValuesRead) {
  // Automatic exposure off first, so the exposure written stays.
  Result r = cli({"regs", kPath, "w0xcc02=1;w0xcc01=0xb8;w0xaf=0;w0x0b=300;r0x0b;r0xcc0a"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The 300 written to 0x0b reads back as 0x12c, its hex form, and only the two reads print a
  // value line before the count.
  EXPECT_EQ(r.out, "0xb=0x12c\n0xcc0a=0x1\nreads=2 writes=4\n");
}

TEST(LumaroCli, BadInputGivesAnErrorAndAStatus) {
  // "x0x0b" is neither a read nor a write step, so the parser throws, and its message becomes the
  // text the tool must print.
  const std::string bad = "w0xcc02=1;x0x0b";
  std::string parserMessage;
  try {
    parseRegisterProgram(bad);
  } catch (const RegisterProgramError& e) {
    parserMessage = e.what();
  }
  // Without this guard an empty message would make the standard error check below meaningless.
  ASSERT_FALSE(parserMessage.empty());
  Result program = cli({"regs", kPath, bad});
  EXPECT_EQ(program.status, 2);
  EXPECT_EQ(program.err, parserMessage + "\n");
  EXPECT_EQ(program.out, "");

  // A malformed command line ends with status 2; a well-formed one naming an ABSENT camera ends
  // with 1.
  expectRefused(LUMARO_CLI, {{{}, 2},
                             {{"nonsense"}, 2},
                             {{"stream"}, 2},
                             {{"stream", kPath, "--seconds", "abc"}, 2},
                             {{"stream", kPath, "--seconds", "0"}, 2},
                             {{"stream", kPath, "--no-blending"}, 2},
                             {{"regs", kPath}, 2},
                             {{"regs", kPath, "w0x0b=?"}, 2},
                             {{"cameras", "x"}, 2},
                             {{"eeprom"}, 2},
                             {{"eeprom", "vexa5u3mt9v022:ABSENT"}, 1},
                             {{"regs", "vexa5u3mt9v022:ABSENT", "r0x0b"}, 1}});
}

}  // namespace
