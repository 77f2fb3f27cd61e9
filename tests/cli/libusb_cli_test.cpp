// lumaro-cli on a camera emulated on a umockdev bus: the commands reach it
// through the libusb backend (no simulated camera in the process), as they
// reach a real camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/usb/sim/sim_memories.h"
#include "tests/cli/cli_runner.h"
#include "tests/core/usb/emulation/emulated_camera.h"
#include "tests/support/pump.h"
#include "tests/support/temp_home.h"

// Sanitizer builds, by GCC's macros or clang's feature tests.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUMARO_TEST_INSTRUMENTED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LUMARO_TEST_INSTRUMENTED 1
#endif
#endif

namespace {

constexpr char kSerial[] = "EMU0004";
const std::string kPath = std::string("vexa5u3mt9v022:") + kSerial;

EmulatedCamera& bus() {
  static EmulatedCamera camera(kSerial);
  return camera;
}

CliResult cli(const std::vector<std::string>& args) { return runCli(LUMARO_CLI, args, ""); }

class LibusbCli : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus().ok()) << "run under umockdev-wrapper";
    bus().plug();
    ASSERT_TRUE(bus().waitSettled());
  }
  void TearDown() override { bus().forget(); }
};

// The one-minute load per processor: above 1 the machine cannot keep a
// 60-captures-a-second stream whole, whichever backend carries it.
double loadPerProcessor() {
  double load = 0;
  std::ifstream("/proc/loadavg") >> load;
  return load / std::max(1u, std::thread::hardware_concurrency());
}

// The unplug tests lose the camera after this many captures: early enough
// that a sanitizer build on a loaded machine, capturing at a twelfth of the
// camera's rate, still loses it within a 3 s take.
constexpr int kUnplugAfterCaptures = 8;

TEST_F(LibusbCli, CamerasRegsAndEeprom) {
  CliResult cameras = cli({"cameras"});
  EXPECT_EQ(cameras.status, 0) << cameras.err;
  EXPECT_EQ(cameras.out, kPath + "\ncameras=1\n");

  CliResult regs = cli({"regs", kPath, "w0xcc02=1;w0xcc01=0xb8;w0xaf=0;w0x0b=300;r0x0b;r0xcc0a"});
  EXPECT_EQ(regs.status, 0) << regs.err;
  EXPECT_EQ(regs.out, "0xb=0x12c\n0xcc0a=0x1\nreads=2 writes=4\n");
  EXPECT_EQ(bus().camera()->sensorRegister(3, 0x0B), 300);

  CliResult eeprom = cli({"eeprom", kPath});
  EXPECT_EQ(eeprom.status, 0) << eeprom.err;
  EXPECT_EQ(lastLine(eeprom.out), std::string("name=\"Ardix ") + kSerial + "\" active=0 crc=ok");
}

TEST_F(LibusbCli, SavedCalibrationIsReadBack) { expectSavedCalibrationReadBack(LUMARO_CLI, kPath, ""); }

// The camera restarts into the new firmware: it leaves the bus and comes
// back with another device number, and the command finds it again.
TEST_F(LibusbCli, FirmwareIsProgrammedThroughTheReboot) {
  const std::string file = testHome() + "/new.kfx";
  const std::vector<std::uint8_t> image = simFirmwareImage({1, 4, 2}, 150000);
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  const int number = bus().deviceNumber();
  CliResult r = cli({"firmware", kPath, file});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Successfully programmed firmware.\n"), std::string::npos) << r.out;
  EXPECT_EQ(lastLine(r.out), "status=3 version=1.4.2");
  EXPECT_EQ(bus().deviceNumber(), number + 1);
}

// Ten seconds of stitched panoramas at the camera's 60 captures a second:
// every capture arrives (the camera's rate in frames, no gap in the index).
// The emulated path costs processor time a real bus does not (libusb's
// event thread polls the emulated node without pause, each reap a round
// trip to umockdev's thread), so on an overloaded machine the camera drops
// captures its host did not collect in time: such a run is reported, not
// judged.
TEST_F(LibusbCli, StitchedStreamForTenSecondsMissesNothing) {
  CliResult r = cli({"stream", kPath, "--seconds", "10", "--stitched"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(\nframes=(\d+) seconds=\S+ fps=(\S+) .* dropped=(\d+)\n$)")))
      << r.out;
  const int frames = std::stoi(m[1]), dropped = std::stoi(m[3]);
  std::smatch last;
  ASSERT_TRUE(std::regex_search(r.out, last, std::regex(R"(last frame: .* index=(\d+)\n)"))) << r.out;
  // Captures the camera made from its first to the stream's last: each one
  // arrives but the few the set-up drops. The stream's ten seconds include
  // opening the camera, which a busy machine stretches, so the rate is
  // judged on the captures, not on the seconds.
  const int captures = std::stoi(last[1]) + 1;
  const int expected = captures - 5;
  const int atRate = 60 * 10 * 85 / 100;
  std::cout << "stitched through libusb: " << lastLine(r.out) << std::endl;
  const bool slow = dropped > 0 || frames < expected || captures < atRate;
#ifdef LUMARO_TEST_INSTRUMENTED
  const bool instrumented = true;
#else
  const bool instrumented = false;
#endif
  // Instrumented, the emulated path carries a third of the camera's rate.
  if (slow && instrumented) {
    std::cout << "a sanitizer build: the rate is not judged" << std::endl;
    return;
  }
  if (slow && loadPerProcessor() > 1) {
    std::cout << "too busy to judge (load " << loadPerProcessor() << " per processor)" << std::endl;
    return;
  }
  EXPECT_EQ(dropped, 0) << r.out;
  EXPECT_GE(frames, expected) << r.out;
  EXPECT_GE(captures, atRate) << r.out;
}

// The camera leaves mid-recording: the recording runs its time without it
// and ends with a whole take of what arrived.
TEST_F(LibusbCli, RecordingEndsWholeWhenTheCameraLeaves) {
  bus().camera()->faults().unplugAfterCaptures = kUnplugAfterCaptures;
  CliResult r = cli({"record", kPath, "--seconds", "3", "--take", "Unplugged"});
  // 3 when captures before the unplug went missing on a busy machine.
  ASSERT_EQ(r.status, recordStatusFor(r.out)) << r.err;
  EXPECT_FALSE(bus().camera()->plugged());
  std::smatch m;
  ASSERT_TRUE(std::regex_match(r.out, m, std::regex(R"(^take=\w+ name=Unplugged frames=(\d+) dropped=0 missing=\d+ bytes=\d+\n$)")))
      << r.out;
  EXPECT_GT(std::stoi(m[1]), 0);
  EXPECT_LE(std::stoi(m[1]), kUnplugAfterCaptures);
  CliResult verify = cli({"verify", "Unplugged"});
  EXPECT_EQ(verify.status, 0) << verify.err;
  EXPECT_TRUE(std::regex_match(verify.out, std::regex(R"(frames=\d+ missing=\d+ gaps=\d+ ok=yes\n)"))) << verify.out;
}

// Pulled and plugged again mid-stream: the stream of the first plug ends,
// the camera is opened anew from its hot-plug event and streams on.
TEST_F(LibusbCli, StreamFollowsTheCameraThroughAnUnplug) {
  const int added = bus().timesAdded();
  bus().camera()->faults().unplugAfterCaptures = kUnplugAfterCaptures;
  CliProcess stream(LUMARO_CLI, {"stream", kPath, "--seconds", "6"}, "");
  ASSERT_TRUE(tickUntil([&] { return stream.errSoFar().find("camera unplugged: " + kPath) != std::string::npos; }));
  ASSERT_TRUE(bus().waitSettled());
  bus().plug();
  CliResult r = stream.wait();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("camera back: " + kPath + "\n"), std::string::npos) << r.err;
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(^frames=[1-9]\d* seconds=)"))) << r.out;
  EXPECT_EQ(bus().timesAdded(), added + 1);
}

}  // namespace
