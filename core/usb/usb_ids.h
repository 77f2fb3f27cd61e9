#pragma once
// USB identities of the cameras this host talks to.

#include <cstdint>

// The camera vendor ID of this project, shared by every camera model. The
// value was picked for the project and is written down only here; change it
// here (and in packaging/udev/70-ardix-camera.rules) to match the cameras in
// the field.
constexpr std::uint16_t kCameraVendorId = 0x3A81;

// Five MT9V022 sensors behind an FX3 ("vexa5u3mt9v022").
constexpr std::uint16_t kVexa5ProductId = 0x3EFD;
// Listed but without interfaces in this host ("ternar0330").
constexpr std::uint16_t kTernarProductId = 0x22A0;

// Cypress FX3 development boards and the FX3 boot loader ("fx3-dev").
constexpr std::uint16_t kCypressVendorId = 0x04B4;
constexpr std::uint16_t kFx3BootProductId = 0x00F3;
constexpr std::uint16_t kFx3StreamerProductId = 0x00F1;
