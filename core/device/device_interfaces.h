#pragma once
// Capability interfaces of devices, looked up by the full type name of the
// interface class ("DeviceInterfaces::DeviceInitImpl"). Factories register
// per interface name at start-up; a device creates its interfaces through
// them and keeps them in its InterfaceCache. Main thread only.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/async/dispatch.h"
#include "core/device/device.h"

// Base of every capability interface.
class DeviceInterfaceImpl {
 public:
  virtual ~DeviceInterfaceImpl() = default;
};

// Returns a new interface for the device, or null when it does not serve
// the device's type.
using InterfaceFactory = Dispatch1<DeviceInterfaceImpl*, DeviceImpl*>;

// The demangled name of a type, as written in source (namespaces included).
std::string demangledTypeName(const std::type_info& type);

// The registry key and lookup name of interface I.
template <class I>
const std::string& interfaceName() {
  static const std::string name = demangledTypeName(typeid(I));
  return name;
}

void registerInterfaceFactory(const std::string& interfaceName, std::unique_ptr<InterfaceFactory> factory);
// The first non-null result of the factories registered under the name.
std::shared_ptr<DeviceInterfaceImpl> createInterface(DeviceImpl* device, const std::string& interfaceName);
// Registered interface names, sorted, without duplicates.
std::vector<std::string> listInterfaceNames();

// The interfaces of one device, created on demand or all at once. Keeps
// null results too, so an interface the device lacks is asked for once.
class InterfaceCache {
 public:
  explicit InterfaceCache(DeviceImpl* owner) : owner_(owner) {}

  // Creates every registered interface not yet cached.
  void fill();
  std::shared_ptr<DeviceInterfaceImpl> get(const std::string& name);
  // Drops every interface (a device breaking reference cycles on close).
  void clear();

 private:
  DeviceImpl* owner_;  // the device owns the cache
  std::map<std::string, std::shared_ptr<DeviceInterfaceImpl>> interfaces_;
  std::set<std::string> creating_;
};

// The device's implementation of interface I, or null.
template <class I>
std::shared_ptr<I> getInterface(DeviceImpl* device) {
  if (!device) return nullptr;
  return std::dynamic_pointer_cast<I>(device->getInterface(interfaceName<I>()));
}

// Static registration of a factory for interface I: `f(DeviceImpl*)`
// returns a new I-derived object or null.
template <class I>
struct InterfaceFactoryRegistration {
  template <class F>
  explicit InterfaceFactoryRegistration(F f) {
    registerInterfaceFactory(interfaceName<I>(), makeDispatch1<DeviceInterfaceImpl*, DeviceImpl*>(
        [f = std::move(f)](DeviceImpl* d) -> DeviceInterfaceImpl* { return static_cast<I*>(f(d)); }));
  }
};

// Static registration of Impl (constructed from DeviceImpl*) as interface I
// for devices whose type is exactly `type`.
template <class I, class Impl>
struct InterfaceImplRegistration : InterfaceFactoryRegistration<I> {
  explicit InterfaceImplRegistration(std::string type)
      : InterfaceFactoryRegistration<I>([type = std::move(type)](DeviceImpl* d) -> I* {
          return d && deviceType(*d) == type ? new Impl(d) : nullptr;
        }) {}
};
