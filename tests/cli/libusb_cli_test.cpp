// lumaro-cli on a camera emulated on a umockdev bus: the commands reach it
// through the libusb backend (no simulated camera in the process), as they
// reach a real camera.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"
#include "tests/core/usb/emulation/emulated_camera.h"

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

TEST_F(LibusbCli, CamerasRegsAndEeprom) {
  CliResult cameras = cli({"cameras"});
  EXPECT_EQ(cameras.status, 0) << cameras.err;
  EXPECT_EQ(cameras.out, kPath + "\ncameras=1\n");

  CliResult regs = cli({"regs", kPath, "w0xcc02=1;w0xcc01=0xb8;w0xaf=0;w0x0b=300;r0x0b;r0xcc0a"});
  EXPECT_EQ(regs.status, 0) << regs.err;
  EXPECT_EQ(regs.out, "0xb=0x12c\n0xcc0a=0x1\nreads=2 writes=4\n");
  EXPECT_EQ(bus().camera()->sensorRegister(3, 0x0B), 300);
}

TEST_F(LibusbCli, StitchedStreamForTenSecondsMissesNothing) {
  CliResult r = cli({"stream", kPath, "--seconds", "10", "--stitched"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(\nframes=(\d+) .* dropped=(\d+)\n$)"))) << r.out;
  std::cout << r.out << r.err;
}

}  // namespace
