#include "qt/screens/display_warm_up.h"

#include <cstring>

#include "core/async/function_future.h"
#include "core/device/device.h"

namespace {
// Even sides keep the mosaic's 2 x 2 phase; the size is of no importance.
constexpr int kWidth = 32;
constexpr int kHeight = 16;
}  // namespace

Future_<ImageFrame> warmUpFrames(const Future_<DeviceRef>& openDevice) {
  return functionFuture({openDevice}, [openDevice]() {
    ImageFrame frame;
    const DeviceRef device = openDevice.isReady() ? openDevice.value() : DeviceRef();
    if (!device) return frame;
    frame.source = device->name();
    frame.image = Image::create(GRAY8, kWidth, kHeight);
    std::memset(frame.image.plane(0), 0x80, std::size_t(frame.image.stride(0)) * kHeight);
    return frame;
  });
}
