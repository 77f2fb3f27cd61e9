/*
 * Builds the camera's UI property set from its sensor controls. Each property is a value future
 * fed from a control getter through a conversion. Writable ones pass their own changes back
 * through a setter. A PropertySources object owns every forwarder and watcher and is attached to
 * the returned set future, so they run for as long as that future is held. Without sensor
 * controls, only the blending switch is offered.
 */
#include "core/camera/device_properties_vexa5u3mt9v022.h"

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/async/function_future.h"
#include "core/camera/pano_blending_switch.h"
#include "core/device/device.h"

using DeviceInterfaces::DeviceProperty;
using DeviceInterfaces::DevicePropertySet;
using DeviceInterfaces::ImageSensorControlsImpl;
using DeviceInterfaces::IntRange;

namespace {

// The forwarders (getter to property) and watchers (property to setter) of
// one property set; the set's future keeps them alive.
class PropertySources : public FutureImpl {
 public:
  // All handles are cleared before any Source is freed, because the callbacks hold raw Source
  // pointers.
  ~PropertySources() override {
    for (auto& s : sources_) {
      s->watcher.clear();
      s->forwarder.clear();
    }
  }

  // A property future fed by convert(getter's value); with a setter, a
  // change made to the property future (not one coming from the getter)
  // is written through it.
  template <class T, class G, class C, class S>
  ValueFuture_<T> add(const Future_<G>& getter, C convert, S setter) {
    auto value = makeValueFuture<T>();
    sources_.push_back(std::make_unique<Source>());
    Source* source = sources_.back().get();
    ValueFutureImpl<T>* target = value.impl();
    FutureImpl* from = getter.get();
    // Created ready-checked: when the getter already has a value, it is copied at once rather than
    // on the next notification.
    source->forwarder = functionFuture({getter}, [source, target, from, convert]() {
      if (!from->isReady()) return;
      // A value the camera reports is shown, never written back: with an
      // automatic mode on, writing it back would refresh again and again.
      source->fromDevice = true;
      target->setValue(convert(*static_cast<G*>(from->value())));
      source->fromDevice = false;
    }, getter.isReady());
    // A nullptr setter marks a read-only property, and no watcher is made for it.
    if constexpr (!std::is_same<S, std::nullptr_t>::value) {
      source->watcher = functionFuture({value}, [source, target, setter]() {
        // fromDevice is true only while the forwarder writes, so only changes made elsewhere reach
        // the setter. The watcher is created with false, so it does not fire on creation.
        if (!source->fromDevice && target->isReady()) setter(target->get());
      }, false);
    }
    return value;
  }

 private:
  struct Source {
    FutureHandle forwarder;
    FutureHandle watcher;
    bool fromDevice = false;
  };
  std::vector<std::unique_ptr<Source>> sources_;
};

// Pass-through conversion for values shown as the getter gives them.
template <class T>
T same(const T& v) {
  return v;
}
// first and second pick the ends of one range future, so the min and max properties follow the
// same read.
int first(const IntRange& r) { return r.first; }
int second(const IntRange& r) { return r.second; }

// Starts with an int, a double, a bool and a string future, each at its default. The caller
// replaces the one it uses.
DeviceProperty makeProperty(const std::string& device, const std::string& key) {
  return DeviceProperty{device,
                        key,
                        makeValueFuture<int>(0),
                        makeValueFuture<double>(0.0),
                        makeValueFuture<bool>(false),
                        makeValueFuture<std::string>(std::string())};
}

}  // namespace

DeviceProperties_vexa5u3mt9v022::DeviceProperties_vexa5u3mt9v022(DeviceImpl* device)
    : deviceName_(device->name()), controls_(getInterface<ImageSensorControlsImpl>(device)) {}

Future_<DevicePropertySet> DeviceProperties_vexa5u3mt9v022::properties() {
  DevicePropertySet set;
  // Adopted by `holder` at once. The lambdas below keep only the raw pointer, which they use
  // during this call.
  auto* sources = new PropertySources;
  auto holder = FutureHandle::adopt(sources);
  auto intProperty = [&](const char* key, auto getter, auto convert, auto setter) {
    DeviceProperty p = makeProperty(deviceName_, key);
    p.intValue = sources->add<int>(getter, convert, setter);
    set.properties.push_back(std::move(p));
  };
  auto flagProperty = [&](const char* key, auto getter, auto setter) {
    DeviceProperty p = makeProperty(deviceName_, key);
    p.flagValue = sources->add<bool>(getter, same<bool>, setter);
    set.properties.push_back(std::move(p));
  };

  if (controls_) {
    auto c = controls_;
    // One range future per kind, shared by its min and max properties.
    auto exposureRange = c->exposureRange();
    auto gainRange = c->gainRange();
    intProperty("exposure", c->exposure(), same<int>, [c](int v) { c->setExposure(v); });
    intProperty("exposure_min", exposureRange, first, nullptr);
    intProperty("exposure_max", exposureRange, second, nullptr);
    flagProperty("exposure_auto_supported", c->exposureAutoSupported(), nullptr);
    flagProperty("exposure_auto", c->exposureAuto(), [c](bool v) { c->setExposureAuto(v); });
    intProperty("gain", c->gain(), same<int>, [c](int v) { c->setGain(v); });
    intProperty("gain_min", gainRange, first, nullptr);
    intProperty("gain_max", gainRange, second, nullptr);
    flagProperty("gain_auto_supported", c->gainAutoSupported(), nullptr);
    flagProperty("gain_auto", c->gainAuto(), [c](bool v) { c->setGainAuto(v); });
  }
  // Added whether or not sensor controls exist.
  DeviceProperty blending = makeProperty(deviceName_, kPanoBlendingKey);
  blending.flagValue = panoBlendingSwitch();
  set.properties.push_back(std::move(blending));

  // What each sensor reports on its own, after the common settings.
  if (controls_) {
    // Each sensor's keys carry that sensor's prefix. These properties have no setter, so they only
    // show values.
    for (int k = 0; k < controls_->sensorCount(); ++k) {
      const std::string sensor = DeviceInterfaces::sensorKeyPrefix(k);
      intProperty((sensor + "exposure").c_str(), controls_->sensorExposure(k), same<int>, nullptr);
      intProperty((sensor + "gain").c_str(), controls_->sensorGain(k), same<int>, nullptr);
    }
  }

  auto result = makeValueFuture(std::move(set));
  // Attaching the holder ties every forwarder and watcher to the lifetime of the returned future.
  result.impl()->attach(std::move(holder));
  return result;
}
