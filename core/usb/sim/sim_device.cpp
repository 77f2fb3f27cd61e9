/*
 * Gives one opened simulated camera the UsbDevice interface. The device keeps the camera and the
 * plug generation it was opened in, and passes control requests and alternate-setting queries to
 * the camera with that generation, so after an unplug they fail. Its SimStream is attached to the
 * camera on construction and detached, disconnected and released in the destructor, in that order.
 * Transfers made by the endpoint are thin wrappers that hand their state to that stream.
 */
#include "core/usb/sim/sim_device.h"

#include <vector>

#include "core/usb/camera_protocol.h"
#include "core/usb/sim/sim_camera.h"

namespace {

class SimTransfer : public UsbTransfer {
 public:
  SimTransfer(SimStream& stream, std::uint8_t* buffer, std::size_t length) : stream_(stream) {
    state_.buffer = buffer;
    state_.length = length;
  }
  // Withdraws its state from the stream, which is held by reference and must outlive the transfer.
  ~SimTransfer() override { stream_.forget(state_); }
  bool submit() override { return stream_.submit(state_); }
  bool wait(int timeoutMs) override { return stream_.wait(state_, timeoutMs); }
  bool finish(std::size_t& received) override { return stream_.finish(state_, received); }

 private:
  SimStream& stream_;
  SimTransferState state_;
};

}  // namespace

std::uint8_t SimEndpoint::address() const { return camproto::kStreamEndpoint; }
int SimEndpoint::maxPacketSize() const { return SimCamera::kBulkPacketSize; }

std::unique_ptr<UsbTransfer> SimEndpoint::createTransfer(std::uint8_t* buffer, std::size_t length) {
  // A null buffer or zero length gives no transfer.
  if (!buffer || length == 0) return nullptr;
  return std::make_unique<SimTransfer>(stream_, buffer, length);
}

SimDevice::SimDevice(std::shared_ptr<SimCamera> camera, std::uint64_t generation)
    : camera_(std::move(camera)), generation_(generation), info_(camera_->info()), stream_(*camera_, camera_->faults()),
      endpoint_(stream_) {
  // The camera may disconnect the stream at once when the generation is stale or the camera is not
  // booted.
  camera_->attachStream(generation_, &stream_);
}

SimDevice::~SimDevice() {
  // Detaching first stops the camera feeding the stream. Closing last frees the claim, so the
  // camera can be opened again.
  camera_->detachStream(&stream_);
  stream_.disconnect();
  camera_->close(generation_);
}

int SimDevice::controlMaxPacketSize() const { return SimCamera::kControlPacketSize; }

// 0xFF reports that the device no longer reaches the camera.
int SimDevice::alternateSetting() { return camera_->current(generation_) ? 0 : 0xFF; }

bool SimDevice::selectAlternateSetting(int setting) { return setting == 0 && camera_->current(generation_); }

int SimDevice::controlIn(std::uint8_t request, std::uint16_t value, std::uint16_t index, std::uint8_t* data,
                         std::size_t length, int) {
  return camera_->control(generation_, true, request, value, index, data, length);
}

int SimDevice::controlOut(std::uint8_t request, std::uint16_t value, std::uint16_t index, const std::uint8_t* data,
                          std::size_t length, int) {
  // The camera reads the data stage only; it takes one buffer for both ways.
  std::vector<std::uint8_t> copy(data, data + length);
  return camera_->control(generation_, false, request, value, index, copy.data(), length);
}

UsbBulkInEndpoint* SimDevice::bulkInEndpoint(std::uint8_t address) {
  // The boot loader has no stream endpoint.
  return address == camproto::kStreamEndpoint && camera_->booted() ? &endpoint_ : nullptr;
}
