#pragma once
// The USB descriptors of the five-sensor camera as its firmware reports
// them: a SuperSpeed device, one configuration with vendor interface 0
// (alternate setting 0 only) and bulk IN endpoint 0x81 with 1024-byte
// packets, and the manufacturer, product and serial strings.

#include <cstdint>
#include <string>
#include <vector>

namespace emucam {

constexpr std::uint8_t kManufacturerString = 1;
constexpr std::uint8_t kProductString = 2;
constexpr std::uint8_t kSerialString = 3;

std::vector<std::uint8_t> deviceDescriptor();
std::vector<std::uint8_t> configDescriptor();
// String descriptor `index` (0: the language list); empty when there is none.
std::vector<std::uint8_t> stringDescriptor(std::uint8_t index, const std::string& serial);

}  // namespace emucam
