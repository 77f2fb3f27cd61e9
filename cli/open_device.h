#pragma once
// Opening a device by path through the device framework, for subcommands.
// Main thread only.

#include <string>

#include "core/device/device_ref.h"

// How long a subcommand waits for a camera before it gives up.
constexpr int kOpenTimeoutMs = 5000;

// The device at `path`, ticking until it is open (the framework retries
// every 250 ms meanwhile); empty when it did not open within `timeoutMs`.
DeviceRef openDeviceWithin(const std::string& path, int timeoutMs = kOpenTimeoutMs);
