// FX3 boot images: what the checker accepts and the check each broken image
// fails, and the simulated camera's images as valid ones.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "core/usb/fx3_boot_image.h"
#include "core/usb/sim/sim_flash.h"
#include "core/usb/sim/sim_memories.h"
#include "tests/support/temp_home.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes twoSections() {
  return buildFx3BootImage({{0x40003000, Bytes{1, 0, 0, 0, 2, 0, 0, 0}}, {0x00000100, Bytes{0xFF, 0xFF, 0xFF, 0xFF}}},
                           0x40003000);
}

void putU32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

TEST(Fx3BootImage, AWellFormedImageAndItsSections) {
  const Bytes image = twoSections();
  // header 4, two sections 8 + 8 and 8 + 4, end record 8, checksum 4
  ASSERT_EQ(image.size(), 44u);
  // 1 + 2 + 0xFFFFFFFF wraps to 2.
  EXPECT_EQ(image[40], 2);
  Fx3BootImageCheck check = checkFx3BootImage(image.data(), image.size(), false);
  ASSERT_TRUE(check.ok) << check.problem;
  EXPECT_EQ(check.end, 44u);
  EXPECT_EQ(check.entry, 0x40003000u);
  ASSERT_EQ(check.sections.size(), 2u);
  EXPECT_EQ(check.sections[1].address, 0x100u);
  EXPECT_EQ(check.sections[1].offset, 28u);
  EXPECT_EQ(check.sections[1].bytes, 4u);

  // A flash holds erased bytes after the image: the boot loader ignores
  // them, a file must not have them.
  Bytes flash = image;
  flash.resize(4096, 0xFF);
  EXPECT_TRUE(checkFx3BootImage(flash.data(), flash.size(), true).ok);
  EXPECT_EQ(checkFx3BootImage(flash.data(), flash.size(), false).problem,
            "unexpected data after the checksum at byte 44 (4052 bytes)");
}

TEST(Fx3BootImage, EachBrokenImageFailsItsCheck) {
  const Bytes good = twoSections();
  struct Case {
    const char* name;
    Bytes bytes;
    std::string problem;
  };
  Bytes data = good, type = good, sum = good, huge = good, text(good.size(), 'x');
  data[2] = 0x01;
  type[3] = 0xB2;
  sum[16] ^= 0x10;  // a data byte of section 1
  putU32(huge, 4, 0xFFFFFFFFu);  // section 1 claims 16 GiB
  const std::vector<Case> cases = {
      {"empty", {}, "not an FX3 boot image (the file is empty)"},
      {"text", text, "not an FX3 boot image (no \"CY\" signature)"},
      {"wrong second byte", Bytes{'C', 'X', 0, 0xB0}, "not an FX3 boot image (no \"CY\" signature)"},
      {"data image", data, "not an FX3 boot image (bImageCTL 0x01 marks data, not executable code)"},
      {"other type", type, "not an FX3 boot image (image type 0xB2, expected 0xB0)"},
      {"header cut", Bytes(good.begin(), good.begin() + 3), "truncated at byte 3 (the header needs 4 bytes)"},
      {"section header cut", Bytes(good.begin(), good.begin() + 10),
       "truncated at byte 10 (section 1's header needs 12 bytes)"},
      {"section cut", Bytes(good.begin(), good.begin() + 15), "truncated at byte 15 (section 1 needs 20 bytes)"},
      {"length beyond the file", huge, "truncated at byte 44 (section 1 needs 17179869192 bytes)"},
      {"no end record", Bytes(good.begin(), good.begin() + 32),
       "truncated at byte 32 (section 3's header needs 40 bytes)"},
      {"no checksum", Bytes(good.begin(), good.begin() + 42), "truncated at byte 42 (the checksum needs 44 bytes)"},
      {"checksum", sum, "checksum mismatch (the image says 0x00000002, its sections sum to 0x00000012)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Fx3BootImageCheck check = checkFx3BootImage(c.bytes.data(), c.bytes.size(), true);
    EXPECT_FALSE(check.ok);
    EXPECT_EQ(check.problem, c.problem);
  }
}

TEST(Fx3BootImage, TheSimulatedCameraBootsOnlyImagesThatVerify) {
  for (std::size_t size : {64, 4096, 70000, 70001}) {
    SCOPED_TRACE(size);
    const Bytes image = simFirmwareImage({2, 5, 7}, size);
    EXPECT_EQ(image.size(), (size + 3) / 4 * 4);
    EXPECT_TRUE(checkFx3BootImage(image.data(), image.size(), false).ok);
    Bytes flash = image;
    flash.resize(1 << 20, 0xFF);
    SimFirmwareVersion version;
    ASSERT_TRUE(simBootFirmware(flash.data(), flash.size(), version));
    EXPECT_EQ(version, (SimFirmwareVersion{2, 5, 7}));
    // One flipped bit in the section data is a checksum mismatch: no boot.
    flash[40] ^= 0x04;
    EXPECT_FALSE(simBootFirmware(flash.data(), flash.size(), version));
  }
  // A valid image without a version record boots as version 0.0.0.
  const Bytes bare = buildFx3BootImage({{0x40003000, Bytes(64, 0x11)}}, 0x40003000);
  SimFirmwareVersion version{9, 9, 9};
  EXPECT_TRUE(simBootFirmware(bare.data(), bare.size(), version));
  EXPECT_EQ(version, (SimFirmwareVersion{}));
}

// A flash file an earlier simulation wrote ("CY", the version record at
// offset 16, no FX3 image) still boots, with its version.
TEST(Fx3BootImage, ALegacySimulatedFlashIsRewrittenWithItsVersion) {
  Bytes legacy(1 << 20, 0xFF);
  std::memset(legacy.data(), 0x5A, 96 * 1024);
  std::memcpy(legacy.data(), "CY", 2);
  std::memcpy(legacy.data() + 16, "ARDXFWV1", 8);
  putU32(legacy, 24, 1);
  putU32(legacy, 28, 4);
  putU32(legacy, 32, 2);
  const std::string path = testHome() + "/legacy.flash";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(legacy.data()), legacy.size());
  SimFlash flash(path);
  SimFirmwareVersion version;
  ASSERT_TRUE(simBootFirmware(flash.data(), flash.size(), version));
  EXPECT_EQ(version, (SimFirmwareVersion{1, 4, 2}));
  Bytes image;
  EXPECT_FALSE(simLegacyFlashImage(flash.data(), flash.size(), image)) << "rewritten once";
}

}  // namespace
