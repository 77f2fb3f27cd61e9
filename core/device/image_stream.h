#pragma once
// A device's picture stream as a future of frames. Main thread only.

#include "core/async/future.h"
#include "core/device/device_interfaces.h"
#include "core/image/image_frame.h"

namespace DeviceInterfaces {

class ImageStreamImpl : public DeviceInterfaceImpl {
 public:
  // A new, independent stream; it runs as long as the future is held.
  virtual Future_<ImageFrame> stream() = 0;
};

}  // namespace DeviceInterfaces
