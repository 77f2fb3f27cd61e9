/*
 * Maps USB vendor and product IDs to device type names through one table; each function walks it
 * from the first row until the row whose type is null.
 */
#include "core/fx3/fx3_device_types.h"

#include "core/usb/usb_ids.h"

// Two rows share one type name, so a type does not name a single ID pair; the last row only ends
// the walks.
const FX3DeviceType kFX3DeviceTypes[] = {
    {kCypressVendorId, kFx3BootProductId, "fx3-dev"},
    {kCypressVendorId, kFx3StreamerProductId, "fx3-dev"},
    {kCameraVendorId, kVexa5ProductId, "vexa5u3mt9v022"},
    {kCameraVendorId, kTernarProductId, "ternar0330"},
    {0, 0, nullptr},
};

const char* fx3DeviceType(std::uint16_t vendorId, std::uint16_t productId) {
  for (const FX3DeviceType* t = kFX3DeviceTypes; t->type; ++t)
    if (t->vendorId == vendorId && t->productId == productId) return t->type;
  return nullptr;
}

bool fx3KnownType(const std::string& type) {
  for (const FX3DeviceType* t = kFX3DeviceTypes; t->type; ++t)
    if (type == t->type) return true;
  return false;
}

std::vector<UsbId> fx3UsbIds() {
  std::vector<UsbId> ids;
  for (const FX3DeviceType* t = kFX3DeviceTypes; t->type; ++t) ids.push_back({t->vendorId, t->productId});
  return ids;
}
