#pragma once
// The stand-in picture that warms a live screen's GL stages before the
// camera's first frame. Main thread.

#include "core/async/future.h"
#include "core/device/device_ref.h"
#include "core/image/image_frame.h"

// Once a device is open: a small grey picture carrying the device's name as
// its source, so the colour stage takes the path it will take for the
// camera's own frames (demosaic for a colour camera). An empty frame before.
Future_<ImageFrame> warmUpFrames(const Future_<DeviceRef>& openDevice);
