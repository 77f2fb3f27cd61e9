/*
 * Keeps a name-keyed registry of form factories, which join it when constructed and leave it when
 * destroyed. The popup calls choose to get the best-scoring name for a set, then find to get that
 * factory.
 */
#include "qt/sensor_controls/device_property_ui.h"

#include <algorithm>
#include <map>
#include <utility>

#include "qt/bind/window_log.h"

using DeviceInterfaces::DeviceProperty;
using DeviceInterfaces::DevicePropertySet;

namespace {

std::map<std::string, DevicePropertyUIFactory*>& registry() {
  // The map is allocated once and never freed, so a factory destroyed during static teardown still
  // finds a live map, whatever the destruction order.
  static auto* factories = new std::map<std::string, DevicePropertyUIFactory*>;
  return *factories;
}

}  // namespace

DevicePropertyUI::DevicePropertyUI(QWidget* parent) : QWidget(parent) {}
DevicePropertyUI::~DevicePropertyUI() = default;

DevicePropertyUIFactory::DevicePropertyUIFactory(std::string name, std::unique_ptr<DevicePropertySetScorer> scorer)
    : name_(std::move(name)), scorer_(std::move(scorer)) {
  // emplace keeps the first factory of a name. registered_ stays false for a duplicate, so its
  // destructor does not erase the first factory's entry.
  registered_ = registry().emplace(name_, this).second;
  if (!registered_) LUMARO_WARNING(lcUi) << "DevicePropertyUIFactory: " << name_ << " registered multiple times";
}

DevicePropertyUIFactory::~DevicePropertyUIFactory() {
  if (registered_) registry().erase(name_);
}

int DevicePropertyUIFactory::score(const DevicePropertySet& set) const {
  // A factory without a scorer scores 0.
  return scorer_ ? scorer_->invoke(set) : 0;
}

DevicePropertyUIFactory* DevicePropertyUIFactory::find(const std::string& name) {
  auto it = registry().find(name);
  return it == registry().end() ? nullptr : it->second;
}

std::string DevicePropertyUIFactory::choose(const DevicePropertySet& set) {
  std::string best;
  // Starting at -1 lets a factory scoring 0 beat the empty start. Only a strictly greater score
  // replaces the best, so with "a" and "b" both scoring 1, map order keeps "a".
  int bestScore = -1;
  for (const auto& [name, factory] : registry()) {
    const int s = factory->score(set);
    if (s > bestScore) {
      bestScore = s;
      best = name;
    }
  }
  return best;
}

std::vector<std::string> propertySetDevices(const DevicePropertySet& set) {
  std::vector<std::string> devices;
  for (const DeviceProperty& p : set.properties)
    if (std::find(devices.begin(), devices.end(), p.device) == devices.end()) devices.push_back(p.device);
  return devices;
}
