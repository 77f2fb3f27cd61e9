/*
 * Yields the selected path only while both futures hold values and the device list contains that
 * path; otherwise it yields an empty string.
 */
#include "core/device/present_device.h"

#include <algorithm>

#include "core/async/function_future.h"

Future_<std::string> presentDeviceFuture(const Future_<std::string>& selected,
                                         const Future_<std::vector<std::string>>& devices) {
  return functionFuture({selected, devices}, [selected, devices]() {
    if (!selected.isReady() || !devices.isReady()) return std::string();
    const std::vector<std::string>& list = devices.value();
    return std::find(list.begin(), list.end(), selected.value()) != list.end() ? selected.value() : std::string();
  });
}
