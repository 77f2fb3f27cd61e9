#pragma once
// The FX3 driver's list of devices, rebuilt by every scan of the USB
// access layer. Main thread only, except the change counter.

#include <cstdint>
#include <string>
#include <vector>

#include "core/device/device_ref.h"

class FX3DeviceImpl;

struct FX3DeviceRecord {
  std::string osPath;  // the USB layer's stable path
  std::string serial;
  std::string type;  // from the device type table
  // The FX3DeviceImpl opened for this record while it lives. Not counted:
  // the list never keeps a device open; one that nobody holds closes and
  // stops streaming, and the next open makes a new one.
  DeviceWeakRef device;
};

// Lists the devices of the device type table and replaces the device list.
// A record keeps the device of the same path and serial from the old list.
// With a non-empty `serial`, opens the record of `path` (type + ":" +
// serial) when it has no device yet, and hands the new device's counted
// reference to `opened`. Devices whose camera has gone are disconnected. A
// scan with empty path and serial within 250 ms of the last scan does
// nothing (`ran` tells which). A listing that fails leaves the list as it
// was (a failed listing is no unplug) and returns false; otherwise true.
bool fx3Scan(const std::string& path, const std::string& serial, bool* ran = nullptr, DeviceRef* opened = nullptr);

// The current device list (main thread).
const std::vector<FX3DeviceRecord>& fx3DeviceList();

// Moves whenever the device list may have changed. Any thread.
int fx3ChangeCount();
void fx3CountDeviceChange();

// Disconnects every listed device (at exit, before the USB layer goes).
void fx3DisconnectAll();
