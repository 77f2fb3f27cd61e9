/*
 * Wraps an open libusb handle with interface 0 claimed. Control requests go out as vendor requests
 * to the device; they are capped at kMaxControlData and return the byte count or -1. The alternate
 * setting is read with a standard GET_INTERFACE request and tracked in altSetting_. bulkInEndpoint
 * uses altSetting_ to look up endpoint descriptors, and it keeps the endpoint objects it creates
 * per address and reuses them.
 */
#include "core/usb/libusb/libusb_device.h"

#include <libusb.h>

#include "core/usb/camera_protocol.h"
#include "core/usb/libusb/libusb_context.h"
#include "core/usb/libusb/libusb_endpoint.h"

namespace {
constexpr int kInterface = 0;
constexpr std::uint8_t kGetInterface = 0x0A;
}  // namespace

LibusbDevice::LibusbDevice(std::shared_ptr<LibusbContext> context, libusb_device_handle* handle, UsbDeviceInfo info,
                           int controlPacketSize)
    : context_(std::move(context)),
      handle_(handle), info_(std::move(info)), controlPacketSize_(controlPacketSize) {
  // 0xFF marks a failed read, and altSetting_ then stays 0.
  int current = alternateSetting();
  if (current != 0xFF) altSetting_ = current;
}

LibusbDevice::~LibusbDevice() {
  // The endpoints go first, while the handle they were created with is still open. The interface
  // is released before the handle is closed.
  endpoints_.clear();
  libusb_release_interface(handle_, kInterface);
  libusb_close(handle_);
}

int LibusbDevice::alternateSetting() {
  std::uint8_t setting = 0;
  int r = libusb_control_transfer(handle_, LIBUSB_ENDPOINT_IN | LIBUSB_REQUEST_TYPE_STANDARD | LIBUSB_RECIPIENT_INTERFACE,
                                  kGetInterface, 0, kInterface, &setting, 1, 1000);
  return r == 1 ? setting : 0xFF;
}

bool LibusbDevice::selectAlternateSetting(int setting) {
  // Values outside a byte are refused before libusb sees them. altSetting_ changes only after
  // libusb accepts the setting.
  if (setting < 0 || setting > 255) return false;
  if (libusb_set_interface_alt_setting(handle_, kInterface, setting) != 0) return false;
  altSetting_ = setting;
  return true;
}

int LibusbDevice::vendorRequest(bool in, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                                std::uint8_t* data, std::size_t length, int timeoutMs) {
  // Requests above 2048 bytes fail before any transfer, which also keeps the 16-bit length cast
  // below exact.
  if (length > camproto::kMaxControlData) return -1;
  std::uint8_t type = (in ? LIBUSB_ENDPOINT_IN : LIBUSB_ENDPOINT_OUT) | LIBUSB_REQUEST_TYPE_VENDOR |
                      LIBUSB_RECIPIENT_DEVICE;
  int r = libusb_control_transfer(handle_, type, request, value, index, data, static_cast<std::uint16_t>(length),
                                  static_cast<unsigned>(timeoutMs));
  // Any libusb error code becomes -1. Otherwise the result is the number of bytes actually moved,
  // which on an IN request can be less than length.
  return r < 0 ? -1 : r;
}

int LibusbDevice::controlIn(std::uint8_t request, std::uint16_t value, std::uint16_t index, std::uint8_t* data,
                            std::size_t length, int timeoutMs) {
  return vendorRequest(true, request, value, index, data, length, timeoutMs);
}

int LibusbDevice::controlOut(std::uint8_t request, std::uint16_t value, std::uint16_t index, const std::uint8_t* data,
                             std::size_t length, int timeoutMs) {
  // libusb takes a mutable buffer for both directions; it only reads it here.
  return vendorRequest(false, request, value, index, const_cast<std::uint8_t*>(data), length, timeoutMs);
}

UsbBulkInEndpoint* LibusbDevice::bulkInEndpoint(std::uint8_t address) {
  // Only IN addresses, with bit 7 set as in 0x81, are looked up.
  if (!(address & LIBUSB_ENDPOINT_IN)) return nullptr;
  libusb_config_descriptor* config = nullptr;
  if (libusb_get_active_config_descriptor(libusb_get_device(handle_), &config) != 0) return nullptr;
  UsbBulkInEndpoint* found = nullptr;
  for (int i = 0; i < config->bNumInterfaces && !found; ++i) {
    const libusb_interface& itf = config->interface[i];
    for (int a = 0; a < itf.num_altsetting && !found; ++a) {
      const libusb_interface_descriptor& alt = itf.altsetting[a];
      // Only interface 0 in the alternate setting last selected is searched, so the result follows
      // selectAlternateSetting.
      if (alt.bInterfaceNumber != kInterface || alt.bAlternateSetting != altSetting_) continue;
      for (int e = 0; e < alt.bNumEndpoints; ++e) {
        const libusb_endpoint_descriptor& ep = alt.endpoint[e];
        int type = ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK;
        if (ep.bEndpointAddress != address ||
            (type != LIBUSB_TRANSFER_TYPE_BULK && type != LIBUSB_TRANSFER_TYPE_ISOCHRONOUS))
          continue;
        // The same object is reused for an address across lookups and only described again, so
        // transfers already made on it stay valid.
        auto& slot = endpoints_[address];
        if (!slot) slot = std::make_unique<LibusbEndpoint>(context_->get(), handle_, address);
        // The low 11 bits hold the packet size, while bits 11 and 12 count extra high-bandwidth
        // transactions. So 0x1400 gives 1024.
        slot->describe(ep.wMaxPacketSize & 0x7FF, type == LIBUSB_TRANSFER_TYPE_ISOCHRONOUS);
        found = slot.get();
        break;
      }
    }
  }
  // The descriptor is freed after the search whether or not a match was found. When nothing
  // matched, null is returned.
  libusb_free_config_descriptor(config);
  return found;
}
