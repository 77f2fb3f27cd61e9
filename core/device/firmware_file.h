#pragma once
// Firmware files: read and checked whole before anything is sent to a
// camera, so that a file the camera could not boot never erases its flash.
// A file passes when it is a regular file (a FIFO or a device is refused
// without blocking), fits in the camera's flash and is a complete FX3 boot
// image (core/usb/fx3_boot_image.h) with nothing after its checksum. Any
// thread.

#include <cstdint>
#include <string>
#include <vector>

enum class FirmwareFileFault {
  None,
  Unreadable,  // missing, not a regular file, or a read failed
  Refused,     // read, but not an image the camera can boot
};

// Reads and checks the file at `path`. On a fault `bytes` is empty and
// `reason` says which check failed ("no such file or directory", "not a
// regular file (a FIFO)", "not an FX3 boot image (...)", "truncated at byte
// N (...)", "checksum mismatch (...)", "N bytes, larger than the camera's
// flash (M bytes)").
FirmwareFileFault readFirmwareImage(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& reason);

// The same check, for showing why a file cannot be used: empty when it can.
std::string firmwareFileProblem(const std::string& path);

// One line for the operator: "Failed to read firmware file: REASON" or
// "Refused the firmware file: REASON. Nothing was sent; the camera keeps its
// firmware."
std::string firmwareFileFaultText(FirmwareFileFault fault, const std::string& reason);
