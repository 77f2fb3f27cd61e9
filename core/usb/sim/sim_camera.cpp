/*
 * Implements the simulated camera's state and plug life cycle around mutex_. Plugging bumps
 * generation_ and powers up, which resets sensors and routing and boots from the flash file.
 * Unplugging bumps generation_ again and drops the open device and its stream, so a SimDevice
 * holding the old generation is cut off. Host callbacks go through afterUnlock once mutex_ is
 * released. Rendering draws under renderMutex_ alone, then feeds the mean brightness to every
 * sensor's auto adjustment.
 */
#include "core/usb/sim/sim_camera.h"

#include <algorithm>
#include <cctype>

#include "core/usb/sim/sim_canvas.h"
#include "core/usb/sim/sim_renderer.h"
#include "core/usb/usb_ids.h"

using namespace camproto;

namespace {

bool oddLastDigit(const std::string& serial) {
  if (serial.empty()) return false;
  char last = serial.back();
  // "SIM0003" ends in 3 and is colour; "SIM0002" or a serial ending in a letter is grey.
  return std::isdigit(static_cast<unsigned char>(last)) && ((last - '0') & 1);
}

}  // namespace

// The initialisers follow the declaration order, so serial_, colour_ and geometry_ are ready
// before scene_ and the file stores use them. The EEPROM store gets a callback that fills bytes
// with simFreshEeprom for this serial and geometry.
SimCamera::SimCamera(std::string serial, const SimCameraOptions& options, SimCameraHost* host)
    : serial_(std::move(serial)),
      colour_(oddLastDigit(serial_)),
      scene_(geometry_, colour_, serial_, options.scenePath),
      host_(host),
      eeprom_(simDataDirectory() + "/" + serial_ + ".eeprom", kEepromSize,
              [this](std::vector<std::uint8_t>& bytes) { simFreshEeprom(bytes, serial_, geometry_); }),
      flash_(simDataDirectory() + "/" + serial_ + ".flash"),
      panoramaBuffer_(std::size_t(scene_.width()) * scene_.height()) {}

SimCamera::~SimCamera() = default;

UsbDeviceInfo SimCamera::info() const {
  UsbDeviceInfo info;
  // Without a bootable image the FX3 stays in its boot loader, which has the
  // controller's identity, not the camera's.
  const bool camera = booted();
  info.vendorId = camera ? kCameraVendorId : kCypressVendorId;
  info.productId = camera ? kVexa5ProductId : kFx3BootProductId;
  info.serial = serial_;
  // SimBackend::open strips exactly this prefix to find the camera again.
  info.path = "sim:" + serial_;
  info.speed = UsbSpeed::Super;
  return info;
}

bool SimCamera::plugged() const {
  MutexLocker lock(mutex_);
  return plugged_;
}

void SimCamera::powerUp() {
  for (SimSensor& s : sensors_) s.reset();
  readSelect_ = 0;
  busAddress_ = 0;
  routing_ = kRoutingOff;
  // Cleared before booting, so each power-up starts from 0.0.0 rather than the last plug's
  // version.
  version_ = {};
  booted_ = simBootFirmware(flash_.data(), flash_.size(), version_);
}

void SimCamera::plug() {
  {
    MutexLocker lock(mutex_);
    // A second plug returns without bumping the generation or reporting.
    if (plugged_) return;
    plugged_ = true;
    ++generation_;
    powerUp();
  }
  afterUnlock(true, false);
}

bool SimCamera::disconnect() {
  // Returns false on an unplugged camera, so a second unplug reports no change. The generation
  // bump makes current() false and makes control stall for the old device.
  if (!plugged_) return false;
  plugged_ = false;
  ++generation_;
  deviceOpen_ = false;  // the old handle is dead; a new plug may be opened anew
  if (stream_) stream_->disconnect();
  stream_ = nullptr;
  return true;
}

void SimCamera::unplug() {
  bool changed;
  {
    MutexLocker lock(mutex_);
    changed = disconnect();
  }
  afterUnlock(changed, false);
}

// host_ is copied under the lock and called without it, so the host's callbacks can call back into
// this camera. The reboot path needs shared_from_this, so the camera must be owned by a
// shared_ptr.
void SimCamera::afterUnlock(bool changed, bool reboot) {
  SimCameraHost* host;
  {
    MutexLocker lock(mutex_);
    host = host_;
  }
  if (!host) return;
  if (changed) host->simCameraChanged();
  if (reboot) host->simCameraRebooting(shared_from_this(), kRebootMs);
}

void SimCamera::detachHost() {
  MutexLocker lock(mutex_);
  host_ = nullptr;
}

bool SimCamera::tryOpen(std::uint64_t& generation) {
  MutexLocker lock(mutex_);
  // Only one device per plug generation; the generation it records is what close, attachStream and
  // control later check.
  if (!plugged_ || deviceOpen_) return false;
  deviceOpen_ = true;
  generation = generation_;
  return true;
}

void SimCamera::close(std::uint64_t generation) {
  MutexLocker lock(mutex_);
  // A device from an earlier plug that closes late does not free the claim of the device opened
  // since.
  if (generation == generation_) deviceOpen_ = false;
}

void SimCamera::attachStream(std::uint64_t generation, SimStream* stream) {
  MutexLocker lock(mutex_);
  // A stream from a stale generation, an unplugged camera or one in the boot loader is
  // disconnected at once and never fed.
  if (generation == generation_ && plugged_ && booted_) stream_ = stream;
  else stream->disconnect();
}

void SimCamera::detachStream(SimStream* stream) {
  MutexLocker lock(mutex_);
  // Clears only its own stream, so an old device's detach leaves a newer stream attached.
  if (stream_ == stream) stream_ = nullptr;
}

bool SimCamera::current(std::uint64_t generation) const {
  MutexLocker lock(mutex_);
  return plugged_ && generation == generation_;
}

std::uint16_t SimCamera::sensorRegister(int sensor, std::uint8_t reg) const {
  MutexLocker lock(mutex_);
  // at() throws std::out_of_range for a sensor index outside the array.
  return sensors_.at(std::size_t(sensor)).read(reg);
}

void SimCamera::setSensorRegister(int sensor, std::uint8_t reg, std::uint16_t value) {
  MutexLocker lock(mutex_);
  sensors_.at(std::size_t(sensor)).write(reg, value);
}

std::uint32_t SimCamera::firmwareRegister(std::uint32_t address) const {
  MutexLocker lock(mutex_);
  return readRegister(address);
}

std::vector<std::uint8_t> SimCamera::eeprom(std::size_t offset, std::size_t length) const {
  MutexLocker lock(mutex_);
  // With a 100-byte store, offset 98 and length 10 give 2 bytes, and offset 200 gives none.
  offset = std::min(offset, eeprom_.size());
  length = std::min(length, eeprom_.size() - offset);
  return std::vector<std::uint8_t>(eeprom_.data() + offset, eeprom_.data() + offset + length);
}

void SimCamera::setEeprom(std::size_t offset, const std::vector<std::uint8_t>& bytes) {
  MutexLocker lock(mutex_);
  // Out-of-range writes are ignored. The test uses subtraction so that offset plus size cannot
  // overflow.
  if (offset <= eeprom_.size() && bytes.size() <= eeprom_.size() - offset)
    eeprom_.write(offset, bytes.data(), bytes.size());
}

std::vector<std::uint8_t> SimCamera::flash(std::size_t offset, std::size_t length) const {
  MutexLocker lock(mutex_);
  offset = std::min(offset, flash_.size());
  length = std::min(length, flash_.size() - offset);
  return std::vector<std::uint8_t>(flash_.data() + offset, flash_.data() + offset + length);
}

bool SimCamera::booted() const {
  MutexLocker lock(mutex_);
  return booted_;
}

SimFirmwareVersion SimCamera::firmwareVersion() const {
  MutexLocker lock(mutex_);
  return version_;
}

std::uint64_t SimCamera::capturesSent() const {
  MutexLocker lock(mutex_);
  return capturesSent_;
}

std::string SimCamera::eepromPath() const {
  MutexLocker lock(mutex_);
  return eeprom_.path();
}
// Rebuilt from the current data directory without locking; serial_ is const.
std::string SimCamera::flashPath() const { return simDataDirectory() + "/" + serial_ + ".flash"; }

// Allocates and composes a whole panorama on each call, with no lock, since scene_ is const.
SimPanorama SimCamera::panorama(std::uint64_t capture) const {
  SimPanorama p;
  p.width = scene_.width();
  p.height = scene_.height();
  p.mosaic = scene_.mosaic();
  p.capture = capture;
  p.pixels.resize(std::size_t(p.width) * p.height);
  scene_.compose(capture, p.pixels.data());
  return p;
}

SimPanorama SimCamera::lastPanorama() const {
  std::uint64_t capture;
  {
    MutexLocker lock(mutex_);
    capture = lastSceneCapture_;
  }
  return panorama(capture);
}

// Sensor states are copied under mutex_, and drawing holds only renderMutex_, so control transfers
// are not blocked while a capture renders. With freezeScene set, every capture shows scene 0.
void SimCamera::renderCapture(std::uint64_t number, std::uint8_t* capture) {
  SimSensorState states[kSensorCount];
  std::uint64_t sceneCapture = faults_.freezeScene ? 0 : number;
  {
    MutexLocker lock(mutex_);
    for (int k = 0; k < kSensorCount; ++k) {
      const SimSensor& s = sensors_[std::size_t(k)];
      states[k] = {s.brightness(), s.flipRows(), s.flipColumns()};
    }
    lastSceneCapture_ = sceneCapture;
  }
  double means[kSensorCount];
  {
    MutexLocker render(renderMutex_);
    scene_.compose(sceneCapture, panoramaBuffer_.data());
    simRenderCapture(panoramaBuffer_.data(), scene_.width(), geometry_, states, capture, means);
  }
  // The firmware meters the whole panorama, in front of the colour filters,
  // and steers all sensors alike, so their pictures match at the seams.
  double metered = 0;
  // Each sensor's mean is weighted equally.
  for (double m : means) metered += m / kSensorCount;
  // Removes the black offset and the mean filter transmission, so colour and grey meter on one
  // scale. A mean of 45 gives (45 − 5) / 0.385 ≈ 104.
  if (colour_) metered = (metered - SimColourResponse::kBlack) / SimColourResponse::kMean;
  MutexLocker lock(mutex_);
  for (int k = 0; k < kSensorCount; ++k) sensors_[std::size_t(k)].autoAdjust(metered);
}

void SimCamera::captureSent() {
  bool unplugNow = false;
  {
    MutexLocker lock(mutex_);
    ++capturesSent_;
    // A count of 3 unplugs the camera after the third capture is sent. Zero or below leaves the
    // fault off.
    int left = faults_.unplugAfterCaptures.load();
    if (left > 0) {
      faults_.unplugAfterCaptures = left - 1;
      unplugNow = left == 1;
    }
  }
  // Called after unlocking, since unplug locks mutex_ and reports to the host.
  if (unplugNow) unplug();
}
