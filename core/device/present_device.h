#pragma once
// The chosen device while the device list offers it, else empty. A camera
// that is unplugged stays chosen (so it is opened again when it comes back)
// but counts as gone until then. Main thread only.

#include <string>
#include <vector>

#include "core/async/future.h"

Future_<std::string> presentDeviceFuture(const Future_<std::string>& selected,
                                         const Future_<std::vector<std::string>>& devices);
