#include "tests/core/usb/emulation/usbfs_handler.h"

#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>
#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <list>

#include "core/usb/camera_protocol.h"
#include "tests/core/usb/emulation/emulated_camera.h"
#include "tests/core/usb/emulation/usb_descriptors.h"

namespace {

constexpr std::uint8_t kDirIn = 0x80;
constexpr std::uint8_t kTypeMask = 0x60, kTypeStandard = 0x00, kTypeVendor = 0x40;
constexpr std::uint8_t kGetStatus = 0x00, kGetDescriptor = 0x06, kGetInterface = 0x0A;
constexpr int kStringDescriptor = 3;
constexpr std::size_t kSetupSize = 8;
constexpr int kControlTimeoutMs = 1000;

// A GObject reference held for a scope.
struct DataRef {
  UMockdevIoctlData* p = nullptr;
  DataRef() = default;
  explicit DataRef(UMockdevIoctlData* data) : p(data) {}
  DataRef(DataRef&& o) noexcept : p(o.p) { o.p = nullptr; }
  DataRef& operator=(DataRef&& o) noexcept {
    std::swap(p, o.p);
    return *this;
  }
  ~DataRef() {
    if (p) g_object_unref(p);
  }
};

DataRef resolve(UMockdevIoctlData* data, std::size_t offset, std::size_t length) {
  return DataRef(umockdev_ioctl_data_resolve(data, offset, length, nullptr));
}

std::uint16_t get16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

// Counts a fault knob down; true when it was still positive.
bool takeOne(std::atomic<int>& count) {
  int left = count.load();
  while (left > 0 && !count.compare_exchange_weak(left, left - 1)) {
  }
  return left > 0;
}

}  // namespace

// One URB in flight: the client's usbdevfs_urb and its buffer, resolved into
// local copies that umockdev writes back when the URB is reaped.
struct Urb {
  DataRef urb;
  DataRef buffer;
  // Bulk: what the model's stream fills, copied into `buffer` at the reap.
  // umockdev writes `buffer` back to the client at the end of every ioctl
  // that resolved it, the submit included, so the stream thread never
  // writes into it.
  std::vector<std::uint8_t> streamed;
  std::unique_ptr<UsbTransfer> transfer;  // bulk: on the model's stream
  bool ended = false;                     // control and failed URBs end at once
  int status = 0;
  int actualLength = 0;
  int failStatus = 0;  // given at the reap instead of success

  usbdevfs_urb& fields() const { return *reinterpret_cast<usbdevfs_urb*>(urb.p->data); }
};

// The state of one open file on the device node.
struct UsbfsHandler::Connection {
  UMockdevIoctlClient* client = nullptr;  // held, so that its address stays its own
  std::string devnode;
  std::unique_ptr<UsbDevice> device;  // the model, opened at the claim
  std::list<Urb> urbs;                // submission order

  ~Connection() {
    urbs.clear();  // transfers end before the device's stream
    device.reset();
    if (client) g_object_unref(client);
  }
};

UsbfsHandler::UsbfsHandler(UsbfsDeviceSource& source) : source_(source), base_(umockdev_ioctl_base_new()) {
  g_signal_connect_after(base_, "handle-ioctl", G_CALLBACK(&UsbfsHandler::onIoctl), this);
}

UsbfsHandler::~UsbfsHandler() {
  g_signal_handlers_disconnect_by_data(base_, this);
  clear();
  g_object_unref(base_);
}

void UsbfsHandler::clear() { connections_.clear(); }

int UsbfsHandler::onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
  return static_cast<UsbfsHandler*>(self)->handle(client) ? TRUE : FALSE;
}

namespace {

// A standard request, answered from the descriptors; false: stall.
bool standardRequest(const std::uint8_t* setup, std::uint8_t* data, int& length, UsbDevice* device,
                     const std::string& serial) {
  const std::uint8_t request = setup[1];
  const std::uint16_t value = get16(setup + 2);
  const std::size_t wanted = get16(setup + 6);
  std::vector<std::uint8_t> answer;
  if (!(setup[0] & kDirIn)) return false;
  switch (request) {
    case kGetStatus: answer = {0, 0}; break;
    case kGetDescriptor:
      switch (value >> 8) {
        case 1: answer = emucam::deviceDescriptor(); break;
        case 2: answer = emucam::configDescriptor(); break;
        case 3: answer = emucam::stringDescriptor(std::uint8_t(value), serial); break;
        default: break;
      }
      if (answer.empty()) return false;
      break;
    case kGetInterface: {
      if (!device) return false;
      int setting = device->alternateSetting();
      if (setting == 0xFF) return false;
      answer = {std::uint8_t(setting)};
      break;
    }
    default: return false;
  }
  length = int(std::min(wanted, answer.size()));
  std::memcpy(data, answer.data(), std::size_t(length));
  return true;
}

}  // namespace

bool UsbfsHandler::handle(UMockdevIoctlClient* client) {
  // umockdev does not always say when a client closed its file: a closed
  // one that still holds the model would keep the next client from
  // claiming it.
  for (auto it = connections_.begin(); it != connections_.end();)
    it = umockdev_ioctl_client_get_connected(it->first) ? std::next(it) : connections_.erase(it);
  auto& slot = connections_[client];
  if (!slot) {
    slot = std::make_unique<Connection>();
    slot->client = UMOCKDEV_IOCTL_CLIENT(g_object_ref(client));
    slot->devnode = umockdev_ioctl_client_get_devnode(client);
  }
  Connection& c = *slot;
  EmulatedBusFaults& faults = source_.faults();
  const bool present = source_.present(c.devnode);
  const unsigned long request = umockdev_ioctl_client_get_request(client);
  UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
  auto complete = [client](long result, int error) {
    umockdev_ioctl_client_complete(client, result, error);
    return true;
  };

  switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
      DataRef caps = resolve(arg, 0, sizeof(std::uint32_t));
      if (!caps.p) return complete(-1, EFAULT);
      // One URB per bulk transfer, as on an xHCI controller.
      std::uint32_t value = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                            USBDEVFS_CAP_BULK_SCATTER_GATHER | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
      std::memcpy(caps.p->data, &value, sizeof value);
      return complete(0, 0);
    }
    case USBDEVFS_CONNECTINFO: {
      DataRef info = resolve(arg, 0, sizeof(usbdevfs_connectinfo));
      if (!info.p) return complete(-1, EFAULT);
      usbdevfs_connectinfo ci{};
      ci.devnum = 0;
      ci.slow = 0;
      std::memcpy(info.p->data, &ci, sizeof ci);
      return complete(0, 0);
    }
    case USBDEVFS_IOCTL:
      // Kernel driver queries and detaches: no driver is bound.
      return complete(-1, present ? ENODATA : ENODEV);
    case USBDEVFS_GETDRIVER:
      return complete(-1, present ? ENODATA : ENODEV);
    case USBDEVFS_CLAIMINTERFACE: {
      if (!present) return complete(-1, ENODEV);
      DataRef number = resolve(arg, 0, sizeof(unsigned));
      if (!number.p || *reinterpret_cast<unsigned*>(number.p->data) != 0) return complete(-1, EINVAL);
      if (!c.device) c.device = source_.open();
      return c.device ? complete(0, 0) : complete(-1, EBUSY);
    }
    case USBDEVFS_RELEASEINTERFACE:
      if (!present) return complete(-1, ENODEV);
      return c.device ? complete(0, 0) : complete(-1, EINVAL);
    case USBDEVFS_SETINTERFACE: {
      if (!present) return complete(-1, ENODEV);
      DataRef set = resolve(arg, 0, sizeof(usbdevfs_setinterface));
      if (!set.p || !c.device) return complete(-1, EINVAL);
      const auto& s = *reinterpret_cast<usbdevfs_setinterface*>(set.p->data);
      if (s.interface != 0 || !c.device->selectAlternateSetting(int(s.altsetting))) return complete(-1, EINVAL);
      return complete(0, 0);
    }
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESETEP:
    case USBDEVFS_RESET:
      return present ? complete(0, 0) : complete(-1, ENODEV);
    case USBDEVFS_SUBMITURB: {
      if (!present) return complete(-1, ENODEV);
      Urb u;
      u.urb = resolve(arg, 0, sizeof(usbdevfs_urb));
      if (!u.urb.p) return complete(-1, EFAULT);
      usbdevfs_urb& f = u.fields();
      if (f.buffer_length < 0) return complete(-1, EINVAL);
      u.buffer = resolve(u.urb.p, offsetof(usbdevfs_urb, buffer), std::size_t(f.buffer_length));
      if (!u.buffer.p) return complete(-1, EFAULT);
      std::uint8_t* bytes = u.buffer.p->data;
      if (f.type == USBDEVFS_URB_TYPE_CONTROL) {
        if (std::size_t(f.buffer_length) < kSetupSize) return complete(-1, EINVAL);
        const std::uint8_t* setup = bytes;
        std::uint8_t* data = bytes + kSetupSize;
        const std::size_t length = get16(setup + 6);
        if (length > std::size_t(f.buffer_length) - kSetupSize) return complete(-1, EINVAL);
        int done = -1;
        if ((setup[0] & kTypeMask) == kTypeStandard) {
          int n = 0;
          const bool stringRead = setup[1] == kGetDescriptor && get16(setup + 2) >> 8 == kStringDescriptor;
          if (stringRead && takeOne(faults.stallStringReads)) {
            ++faults.given;
          } else if (standardRequest(setup, data, n, c.device.get(), source_.serial())) {
            done = n;
          }
        } else if ((setup[0] & kTypeMask) == kTypeVendor) {
          if (!c.device) c.device = source_.open();
          if (c.device) {
            done = (setup[0] & kDirIn)
                       ? c.device->controlIn(setup[1], get16(setup + 2), get16(setup + 4), data, length,
                                             kControlTimeoutMs)
                       : c.device->controlOut(setup[1], get16(setup + 2), get16(setup + 4), data, length,
                                              kControlTimeoutMs);
          }
        }
        u.ended = true;
        u.status = done < 0 ? -EPIPE : 0;
        u.actualLength = done < 0 ? 0 : done;
        // A request that took the device off the bus (a reboot) was still
        // answered; the next ones find it gone.
        c.urbs.push_back(std::move(u));
        return complete(0, 0);
      }
      if (f.type != USBDEVFS_URB_TYPE_BULK || f.endpoint != camproto::kStreamEndpoint || !c.device)
        return complete(-1, EINVAL);
      if (int e = faults.submitErrno.exchange(0)) return complete(-1, e);
      if (faults.vanishAtSubmit.exchange(false)) {
        ++faults.given;
        source_.vanish();
        return complete(-1, ENODEV);
      }
      // A failing URB still takes its bytes off the stream: they are lost.
      u.failStatus = faults.urbStatus.exchange(0);
      std::size_t length = std::size_t(f.buffer_length);
      if (takeOne(faults.shortUrbs)) {
        length = length / 3 + 1;
        ++faults.given;
      }
      UsbBulkInEndpoint* ep = c.device->bulkInEndpoint(camproto::kStreamEndpoint);
      u.streamed.resize(length);
      u.transfer = ep ? ep->createTransfer(u.streamed.data(), length) : nullptr;
      if (!u.transfer || !u.transfer->submit()) return complete(-1, ENODEV);
      c.urbs.push_back(std::move(u));
      return complete(0, 0);
    }
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY: {
      if (int e = faults.reapErrno.exchange(0)) return complete(-1, e);
      if (faults.vanishAtReap.exchange(false)) {
        ++faults.given;
        source_.vanish();
        return complete(-1, ENODEV);
      }
      auto it = c.urbs.begin();
      for (; it != c.urbs.end(); ++it) {
        if (it->ended) break;
        if (faults.holdBulk.load() || !it->transfer->wait(0)) continue;
        std::size_t received = 0;
        const bool ok = it->transfer->finish(received);
        if (ok) std::memcpy(it->buffer.p->data, it->streamed.data(), std::min(received, it->streamed.size()));
        it->ended = true;
        it->status = ok ? 0 : (present ? -EPROTO : -ESHUTDOWN);
        it->actualLength = ok ? int(received) : 0;
        if (ok && it->failStatus) {
          it->status = it->failStatus;
          it->actualLength = 0;
          ++faults.given;
        }
        break;
      }
      if (it == c.urbs.end()) {
        // Blocking reaps are answered as non-blocking ones: libusb only
        // reaps after its poll said there is something.
        return complete(-1, present ? EAGAIN : ENODEV);
      }
      Urb u = std::move(*it);
      c.urbs.erase(it);
      u.transfer.reset();
      usbdevfs_urb& f = u.fields();
      f.status = u.status;
      f.actual_length = u.actualLength;
      DataRef where = resolve(arg, 0, sizeof(void*));
      if (!where.p) return complete(-1, EFAULT);
      umockdev_ioctl_data_set_ptr(where.p, 0, u.urb.p);
      ++faults.reaped;
      return complete(0, 0);
    }
    case USBDEVFS_DISCARDURB: {
      // The argument is the client's URB address itself.
      const unsigned long address = *reinterpret_cast<unsigned long*>(arg->data);
      for (Urb& u : c.urbs) {
        if (u.urb.p->client_addr != address) continue;
        if (u.ended) return complete(-1, EINVAL);  // too late: it completed
        if (faults.ignoreDiscards.load()) {
          ++faults.given;
          return complete(0, 0);
        }
        if (faults.holdBulk.load()) ++faults.given;
        u.transfer.reset();
        u.ended = true;
        u.status = -ENOENT;
        u.actualLength = 0;
        return complete(0, 0);
      }
      return complete(-1, EINVAL);
    }
    default:
      return complete(-1, ENOTTY);
  }
}
