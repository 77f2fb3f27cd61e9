// lumaro-cli calib and firmware against a simulated camera: edits that the
// eeprom command reads back from the camera, presets, automatic seam
// calibration from a wrong calibration, a firmware upgrade through to the
// restarted camera, and bad input.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "core/usb/sim/sim_memories.h"
#include "tests/cli/cli_runner.h"
#include "tests/support/temp_home.h"

namespace {

// The simulated camera every test addresses. Its serial is the one the read-back helper is given
// as its camera list.
const char kPath[] = "vexa5u3mt9v022:SIM0001";
// The simulated camera's geometry, as its factory calibration holds it.
const char kTruth[] = "s0x=96 s0y=6 s1x=112 s1y=-8 s2x=88 s2y=12 s3x=104 s3y=-4";
// The same put wrong by up to 40 columns and 12 rows.
const char kWrong[] = "s0x=136,s0y=-6,s1x=72,s1y=4,s2x=114,s2y=5,s3x=71,s3y=5";

// Runs the tool to completion with runCli's default camera list.
CliResult cli(const std::vector<std::string>& args) { return runCli(LUMARO_CLI, args); }

// Writes the bytes to a file in the test home and returns its path. An empty vector gives an empty
// file. A file that cannot be opened fails the test, but its path is still returned.
std::string writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const std::string path = testHome() + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  EXPECT_TRUE(f);
  if (f) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

TEST(CalibCommand, SavedEditsAreWhatTheEepromCommandReadsBack) {
  // The helper sets s1x=60 on preset 0 and saves it. eeprom then reports preset 0 active with a
  // good checksum.
  expectSavedCalibrationReadBack(LUMARO_CLI, kPath, "SIM0001");
  CliResult read = cli({"eeprom", kPath});
  EXPECT_EQ(lastLine(read.out), "name=\"Ardix SIM0001\" active=0 crc=ok");

  // Another preset made active and edited; without --save nothing changes.
  CliResult preset = cli({"calib", kPath, "--preset", "2", "--set", "s0x=80", "--set", "s3y=-2", "--save"});
  ASSERT_EQ(preset.status, 0) << preset.err;
  // Only s0x and s3y differ from the factory values, and preset 2 is now active.
  EXPECT_EQ(lastLine(preset.out), "active=2 s0x=80 s0y=6 s1x=112 s1y=-8 s2x=88 s2y=12 s3x=104 s3y=-2 saved=yes crc=ok");
  // A dry run starts from preset 2 as saved, which shows the --preset choice persisted. s2x=10 is
  // reported with saved=no.
  CliResult dry = cli({"calib", kPath, "--set", "s2x=10"});
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(lastLine(dry.out), "active=2 s0x=80 s0y=6 s1x=112 s1y=-8 s2x=10 s2y=12 s3x=104 s3y=-2 saved=no crc=ok");
  // The camera still holds s2x=88 for preset 2, and preset 0 keeps the s1x=60 written at the
  // start.
  read = cli({"eeprom", kPath});
  EXPECT_NE(read.out.find("preset 2: s0x=80 s0y=6 s1x=112 s1y=-8 s2x=88 s2y=12 s3x=104 s3y=-2 (active)\n"),
            std::string::npos) << read.out;
  EXPECT_NE(read.out.find("preset 0: s0x=96 s0y=6 s1x=60 "), std::string::npos) << read.out;
}

TEST(CalibCommand, AutoBringsAWrongCalibrationBackToTheCameraGeometry) {
  struct Case {
    const char* name;
    const char* scene;
  };
  // A real photograph shipped by the Debian package lomiri-wallpapers-16.04.
  for (const Case& c : {Case{"built-in scene", ""},
                        Case{"photograph", "/usr/share/backgrounds/picosdeeuropa_by_Aitzol_Berasategi.jpg"}}) {
    // Each case saves the wrong calibration, then lets --auto find the seams in the chosen scene
    // and save the result.
    SCOPED_TRACE(c.name);
    // The scene reaches the tool through the environment, which the shell started by runCli
    // inherits.
    setenv("ARDIX_SIMCAM_SCENE", c.scene, 1);
    CliResult wrong = cli({"calib", kPath, "--set", kWrong, "--save"});
    ASSERT_EQ(wrong.status, 0) << wrong.err;
    CliResult fixed = cli({"calib", kPath, "--auto", "--save"});
    unsetenv("ARDIX_SIMCAM_SCENE");
    ASSERT_EQ(fixed.status, 0) << fixed.err;
    // found=4 means all four seams were found, and every value equals kTruth exactly.
    EXPECT_EQ(lastLine(fixed.out), std::string("active=0 ") + kTruth + " found=4 saved=yes crc=ok") << fixed.out;
    // Seam 0 traced: kWrong set s0x=136 and s0y=-6, and --auto brings them back to kTruth's 96 and
    // 6.
    EXPECT_NE(fixed.out.find("seam 0 (S1 - S2): x 136 -> 96, y -6 -> 6"), std::string::npos) << fixed.out;
  }
}

TEST(CalibCommand, BadInputIsRefused) {
  // Usage errors exit with 2 and name the rule that was broken, and an absent camera exits with 1.
  // For example, s1x=301 lies outside -300 to 300, and --preset 3 lies outside 0 to 2.
  expectRefused(LUMARO_CLI, {{{"calib"}, 2},
                             {{"calib", kPath, "--set"}, 2},
                             {{"calib", kPath, "--set", "s4x=1"}, 2, "s0x..s3y"},
                             {{"calib", kPath, "--set", "s1z=1"}, 2, "s0x..s3y"},
                             {{"calib", kPath, "--set", "s1x"}, 2, "s0x..s3y"},
                             {{"calib", kPath, "--set", "s1x=abc"}, 2, "whole number"},
                             {{"calib", kPath, "--set", "s1x=1.5"}, 2, "whole number"},
                             {{"calib", kPath, "--set", "s1x=301"}, 2, "-300 to 300"},
                             {{"calib", kPath, "--preset", "3"}, 2, "from 0 to 2"},
                             {{"calib", kPath, "--frobnicate"}, 2, "unexpected argument"},
                             {{"calib", "vexa5u3mt9v022:ABSENT"}, 1, "no camera at"}});
  // Nothing reached the camera.
  EXPECT_NE(cli({"eeprom", kPath}).out.find(std::string("preset 0: ") + kTruth + " (active)"), std::string::npos);
}

TEST(FirmwareCommand, ProgramsTheImageAndReportsTheRestartedVersion) {
  // Programs an image with version 1.4.2 onto a camera that reports 1.2.0 first.
  const std::string file = writeFile("new.kfx", simFirmwareImage({1, 4, 2}, 150000));
  CliResult r = cli({"firmware", kPath, file});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("current firmware: 1.2.0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Successfully programmed firmware.\n"), std::string::npos) << r.out;
  EXPECT_EQ(lastLine(r.out), "status=3 version=1.4.2");
  // The flash keeps it: the next start of the camera reports it too.
  CliResult regs = cli({"regs", kPath, "r0xcc0a;r0xcc0b;r0xcc0c"});
  EXPECT_EQ(regs.out, "0xcc0a=0x1\n0xcc0b=0x4\n0xcc0c=0x2\nreads=3 writes=0\n");
}

// Every file the camera could not boot is refused before anything is
// erased, with the check it failed; the camera keeps its firmware.
TEST(FirmwareCommand, FilesThatCannotBeProgrammedAreRefused) {
  const std::vector<std::uint8_t> valid = simFirmwareImage({1, 4, 2}, 4096);
  std::vector<std::uint8_t> random(4096), marker = valid, checksum = valid, trailing = valid;
  // A fixed seed gives the same pseudo-random bytes on every run.
  std::uint32_t x = 12345;
  for (std::uint8_t& b : random) b = std::uint8_t((x = x * 1103515245u + 12345u) >> 16);
  // Each damaged copy differs from the valid image in one way: a start-marker byte, one flipped
  // bit at byte 1000, or one extra byte at the end.
  marker[1] = 'Z';
  checksum[1000] ^= 0x20;
  trailing.push_back(0);
  const std::string fifo = testHome() + "/pipe.kfx";
  // A FIFO with no writer: opening it to read would wait until some writer appeared.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string empty = writeFile("empty.kfx", {});
  const std::string good = writeFile("good.kfx", valid);
  const std::string refused = "Refused the firmware file: ";
  // Unreadable or invalid files exit with 2. Only the valid file sent to an absent camera exits
  // with 1. The huge image is 2 << 20 = 2097152 bytes, twice the 1048576-byte flash named in the
  // message.
  expectRefused(
      LUMARO_CLI,
      {{{"firmware", kPath}, 2, "expects a device path and a firmware file"},
       {{"firmware", kPath, testHome() + "/missing.kfx"}, 2, "Failed to read firmware file: no such file or directory"},
       {{"firmware", kPath, testHome()}, 2, "Failed to read firmware file: not a regular file (a folder)"},
       // Neither blocks: they are never read.
       {{"firmware", kPath, fifo}, 2, "Failed to read firmware file: not a regular file (a FIFO)"},
       {{"firmware", kPath, "/dev/zero"}, 2, "Failed to read firmware file: not a regular file (a device)"},
       {{"firmware", kPath, empty}, 2, refused + "not an FX3 boot image (the file is empty)"},
       {{"firmware", kPath, writeFile("random.kfx", random)}, 2, refused + "not an FX3 boot image"},
       {{"firmware", kPath, writeFile("marker.kfx", marker)}, 2, refused + "not an FX3 boot image (no \"CY\""},
       {{"firmware", kPath, writeFile("cut.kfx", std::vector<std::uint8_t>(valid.begin(), valid.begin() + 20))},
        2,
        refused + "truncated at byte 20 (section 1 needs 4084 bytes)"},
       {{"firmware", kPath, writeFile("checksum.kfx", checksum)}, 2, refused + "checksum mismatch"},
       {{"firmware", kPath, writeFile("trailing.kfx", trailing)}, 2, refused + "unexpected data after the checksum"},
       {{"firmware", kPath, writeFile("huge.kfx", simFirmwareImage({1, 4, 2}, 2 << 20))},
        2,
        refused + "2097152 bytes, larger than the camera's flash (1048576 bytes). Nothing was sent"},
       {{"firmware", "vexa5u3mt9v022:ABSENT", good}, 1, "no camera at"}});
  // The version registers still read 1, 2 and 0, the 1.2.0 reported before programming.
  EXPECT_EQ(cli({"regs", kPath, "r0xcc0a;r0xcc0b;r0xcc0c"}).out, "0xcc0a=0x1\n0xcc0b=0x2\n0xcc0c=0x0\nreads=3 writes=0\n");
}

TEST(RegsCommand, FailedTransactionsAndNumbersBeyond32BitsAreErrors) {
  // The camera restarts on the write; the read after it reaches nobody.
  CliResult restart = cli({"regs", kPath, "w0xcc20=1;r0xcc0a"});
  // A failed transaction exits with 1, unlike the 2 of the refusals below.
  EXPECT_EQ(restart.status, 1);
  EXPECT_EQ(restart.out, "") << "no value the camera did not give";
  EXPECT_NE(restart.err.find("1 of 2 register transactions failed"), std::string::npos) << restart.err;
  // 0x10000cc0a has nine hex digits and needs 33 bits. 4294967297 is 2^32 + 1.
  expectRefused(LUMARO_CLI, {{{"regs", kPath, "r0x10000cc0a"}, 2, "0x10000cc0a does not fit in 32 bits"},
                             {{"regs", kPath, "w0xcc02=4294967297"}, 2, "4294967297 does not fit in 32 bits"}});
}

}  // namespace
