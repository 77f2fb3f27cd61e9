#pragma once
// Firmware image files: any file, sent to the device byte for byte. Any
// thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Far above any flash the cameras carry; a file beyond it is the wrong file,
// and reading it whole could exhaust the memory.
constexpr std::size_t kMaxFirmwareFileBytes = std::size_t(64) << 20;

// Whether `path` names a regular file that can be opened for reading.
bool firmwareFileReadable(const std::string& path);
// Reads the whole file; false with the reason in `error` when it cannot be
// opened, is not a regular file, is larger than kMaxFirmwareFileBytes or a
// read fails.
bool readFirmwareFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error);
