#include "core/device/device_interfaces.h"

#include <cxxabi.h>

#include <cstdlib>

namespace {
std::map<std::string, std::vector<std::unique_ptr<InterfaceFactory>>>& factoryRegistry() {
  static auto* r = new std::map<std::string, std::vector<std::unique_ptr<InterfaceFactory>>>;
  return *r;
}
}  // namespace

std::string demangledTypeName(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : type.name();
  std::free(name);
  return out;
}

void registerInterfaceFactory(const std::string& interfaceName, std::unique_ptr<InterfaceFactory> factory) {
  if (factory) factoryRegistry()[interfaceName].push_back(std::move(factory));
}

std::shared_ptr<DeviceInterfaceImpl> createInterface(DeviceImpl* device, const std::string& interfaceName) {
  auto it = factoryRegistry().find(interfaceName);
  if (it == factoryRegistry().end()) return nullptr;
  for (const auto& factory : it->second)
    if (DeviceInterfaceImpl* created = factory->invoke(device)) return std::shared_ptr<DeviceInterfaceImpl>(created);
  return nullptr;
}

std::vector<std::string> listInterfaceNames() {
  std::vector<std::string> names;
  for (const auto& entry : factoryRegistry()) names.push_back(entry.first);
  return names;
}

void InterfaceCache::fill() {
  for (const std::string& name : listInterfaceNames()) get(name);
}

std::shared_ptr<DeviceInterfaceImpl> InterfaceCache::get(const std::string& name) {
  auto it = interfaces_.find(name);
  if (it != interfaces_.end()) return it->second;
  // Two interfaces that ask for each other while being built would recurse
  // without end; the inner request gets null instead.
  if (!creating_.insert(name).second) return nullptr;
  auto created = createInterface(owner_, name);
  creating_.erase(name);
  // An interface's constructor may already have asked for this name (for
  // another interface it needs); the first stored object wins.
  return interfaces_.emplace(name, std::move(created)).first->second;
}

void InterfaceCache::clear() {
  // Interfaces may call back into the device while they die: empty the map
  // before destroying them.
  std::map<std::string, std::shared_ptr<DeviceInterfaceImpl>> dying;
  dying.swap(interfaces_);
}
