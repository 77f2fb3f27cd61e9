#pragma once
// Cypress FX3 boot images: what the FX3 boot loader reads from the SPI flash
// and what the FX3 SDK's elf2img writes. Layout (little-endian):
//   "CY", bImageCTL (bit 0 clear: executable code), bImageType (0xB0:
//   firmware with checksum); then sections, each a u32 length in 32-bit
//   words, a u32 load address and length x 4 bytes of data; a section of
//   length 0 ends the list (its address is the program entry); then a u32
//   checksum, the sum modulo 2^32 of every data word of every section.
// The host checks a firmware file with it before anything is erased; the
// simulated camera's boot loader checks its flash with it. Pure, any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Fx3BootSection {
  std::uint32_t address = 0;
  std::size_t offset = 0;  // of the section's data in the image
  std::size_t bytes = 0;
};

struct Fx3BootImageCheck {
  bool ok = false;
  // Why not, naming the check: "not an FX3 boot image (...)", "truncated at
  // byte N (...)", "checksum mismatch (...)", "unexpected data after the
  // checksum at byte N".
  std::string problem;
  std::size_t end = 0;  // bytes the image takes up, through its checksum
  std::uint32_t entry = 0;
  std::vector<Fx3BootSection> sections;
};

// Checks `data` as one complete image. A flash holds more than the image
// (erased sectors, page padding): `trailingAllowed` ignores what follows the
// checksum; a file must end with it.
Fx3BootImageCheck checkFx3BootImage(const std::uint8_t* data, std::size_t size, bool trailingAllowed);

// An image of one section per entry of `sections` (address, data; the data
// is padded with zeros to whole words) and the given entry point.
struct Fx3BootSectionData {
  std::uint32_t address = 0;
  std::vector<std::uint8_t> data;
};
std::vector<std::uint8_t> buildFx3BootImage(const std::vector<Fx3BootSectionData>& sections, std::uint32_t entry);
