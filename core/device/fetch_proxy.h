#pragma once
// A future of a value that the device held by a device future offers
// through its interface I: follows the device future and refetches when it
// changes.

#include <type_traits>
#include <utility>

#include "core/async/combinators.h"
#include "core/device/device_interfaces.h"

namespace device_detail {
template <class H>
struct FutureValueType;
template <class T>
struct FutureValueType<Future_<T>> {
  using type = T;
};
}  // namespace device_detail

// `fetch(I&)` returns the Future_<T> the interface offers; the result
// presents that future's value while the device has an I.
template <class I, class F>
auto fetchProxy(Future_<DeviceRef> device, F fetch) {
  using T = typename device_detail::FutureValueType<std::decay_t<std::invoke_result_t<F, I&>>>::type;
  // Holds the interface found last, so it outlives the fetch even for a
  // device that does not cache its interfaces.
  auto lookup = [held = std::shared_ptr<I>()](const DeviceRef& d) mutable -> I* {
    held = getInterface<I>(d.get());
    return held.get();
  };
  return makeFetchProxy<I, T>(std::move(device), std::move(fetch), std::move(lookup));
}
