// Firmware files are outside input: any file may be offered for upgrade.
// The image check must end on every input, and an image it accepts must be
// exactly what it claims: sections inside the image, in order, an end that
// is the input's end (a file) or lies within it (a flash), and the same
// verdict when rebuilt from its sections.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/usb/fx3_boot_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Fx3BootImageCheck file = checkFx3BootImage(data, size, false);
  const Fx3BootImageCheck flash = checkFx3BootImage(data, size, true);
  if (file.ok && !flash.ok) std::abort();
  if (file.ok != file.problem.empty() || flash.ok != flash.problem.empty()) std::abort();
  if (!flash.ok) return 0;
  if (flash.end > size || (file.ok && file.end != size)) std::abort();
  std::vector<Fx3BootSectionData> sections;
  std::size_t at = 4;
  for (const Fx3BootSection& s : flash.sections) {
    if (s.offset != at + 8 || s.bytes == 0 || s.bytes % 4 != 0 || s.offset + s.bytes > flash.end) std::abort();
    sections.push_back({s.address, std::vector<std::uint8_t>(data + s.offset, data + s.offset + s.bytes)});
    at = s.offset + s.bytes;
  }
  const std::vector<std::uint8_t> rebuilt = buildFx3BootImage(sections, flash.entry);
  // Only bImageCTL's other bits may differ from what the builder writes.
  if (rebuilt.size() != flash.end) std::abort();
  for (std::size_t i = 0; i < rebuilt.size(); ++i)
    if (i != 2 && rebuilt[i] != data[i]) std::abort();
  return 0;
}
