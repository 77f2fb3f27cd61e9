#pragma once
// A simulated five-sensor camera: the FX3 firmware's registers, five
// MT9V022 sensors, a 32 KB EEPROM and a flash kept in files per serial
// number, and the scene its sensors look at. Thread-safe: control transfers
// arrive on the host's I/O thread, captures are rendered on the stream's
// producer thread, tests inspect and poke from the main thread.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/async/mutex.h"
#include "core/usb/camera_protocol.h"
#include "core/usb/sim/sim_faults.h"
#include "core/usb/sim/sim_flash.h"
#include "core/usb/sim/sim_geometry.h"
#include "core/usb/sim/sim_memories.h"
#include "core/usb/sim/sim_scene.h"
#include "core/usb/sim/sim_sensor.h"
#include "core/usb/sim/sim_stream.h"
#include "core/usb/usb_device.h"

class SimCamera;

// Where a camera reports plug changes and asks to come back after a reboot.
class SimCameraHost {
 public:
  virtual ~SimCameraHost() = default;
  virtual void simCameraChanged() = 0;
  virtual void simCameraRebooting(const std::shared_ptr<SimCamera>& camera, int delayMs) = 0;
};

struct SimCameraOptions {
  std::string scenePath;  // image file for the scene; empty: the procedural scene
};

class SimCamera : public SimStreamSource, public std::enable_shared_from_this<SimCamera> {
 public:
  static constexpr int kControlPacketSize = 512;
  static constexpr int kBulkPacketSize = 1024;
  static constexpr int kRebootMs = 300;

  // Starts unplugged; `host` may be null.
  SimCamera(std::string serial, const SimCameraOptions& options, SimCameraHost* host);
  ~SimCamera() override;

  const std::string& serial() const { return serial_; }
  // Colour cameras have serial numbers whose last character is an odd digit.
  bool colour() const { return colour_; }
  UsbDeviceInfo info() const;
  const SimGeometry& geometry() const { return geometry_; }
  SimFaults& faults() { return faults_; }

  // Plugging in powers the camera up: sensors and firmware registers take
  // their reset values and the boot loader starts the firmware in flash.
  // A flash whose image does not verify leaves the camera in the FX3 boot
  // loader (not booted): it enumerates as the bare controller
  // (kCypressVendorId:kFx3BootProductId), stalls every vendor request,
  // streams nothing and reports no firmware version.
  bool plugged() const;
  bool booted() const;
  void plug();
  void unplug();

  // Used by SimDevice. tryOpen claims the camera for one device of the
  // current plug generation.
  bool tryOpen(std::uint64_t& generation);
  void close(std::uint64_t generation);
  void attachStream(std::uint64_t generation, SimStream* stream);
  void detachStream(SimStream* stream);
  // Whether a device opened in `generation` still reaches the camera.
  bool current(std::uint64_t generation) const;
  int control(std::uint64_t generation, bool in, std::uint8_t request, std::uint16_t value, std::uint16_t index,
              std::uint8_t* data, std::size_t length);

  // Inspection and pokes for tests and tools.
  std::uint16_t sensorRegister(int sensor, std::uint8_t reg) const;
  void setSensorRegister(int sensor, std::uint8_t reg, std::uint16_t value);
  // A firmware register as request 0xC1 would return it.
  std::uint32_t firmwareRegister(std::uint32_t address) const;
  std::vector<std::uint8_t> eeprom(std::size_t offset, std::size_t length) const;
  void setEeprom(std::size_t offset, const std::vector<std::uint8_t>& bytes);
  std::vector<std::uint8_t> flash(std::size_t offset, std::size_t length) const;
  SimFirmwareVersion firmwareVersion() const;
  std::uint64_t capturesSent() const;
  // Ground truth: the panorama of capture `capture`, and of the capture
  // rendered last (what its views were cut from).
  SimPanorama panorama(std::uint64_t capture) const;
  SimPanorama lastPanorama() const;
  std::string eepromPath() const;
  std::string flashPath() const;

  // SimStreamSource.
  void renderCapture(std::uint64_t number, std::uint8_t* capture) override;
  void captureSent() override;

  // The host is going away.
  void detachHost();

 private:
  struct Outcome {  // what a control transfer leaves to do once unlocked
    bool reboot = false;
  };

  void powerUp() LUMARO_REQUIRES(mutex_);
  bool disconnect() LUMARO_REQUIRES(mutex_);  // true if it was plugged
  void afterUnlock(bool changed, bool reboot) LUMARO_EXCLUDES(mutex_);
  int registerWrite(const std::uint8_t* data, std::size_t length, Outcome& outcome) LUMARO_REQUIRES(mutex_);
  int registerRead(std::uint8_t* data, std::size_t length) LUMARO_REQUIRES(mutex_);
  std::uint32_t readRegister(std::uint32_t address) const LUMARO_REQUIRES(mutex_);
  void writeRegister(std::uint32_t address, std::uint32_t value, Outcome& outcome) LUMARO_REQUIRES(mutex_);
  int flashRequest(bool in, std::uint8_t request, std::uint16_t value, std::uint16_t index, std::uint8_t* data,
                   std::size_t length) LUMARO_REQUIRES(mutex_);
  int eepromRequest(bool in, std::uint16_t index, std::uint8_t* data, std::size_t length) LUMARO_REQUIRES(mutex_);
  // The sensors a register access reaches, by routing and bus address.
  std::vector<int> routedSensors(bool forRead) const LUMARO_REQUIRES(mutex_);

  const std::string serial_;
  const bool colour_;
  const SimGeometry geometry_;
  const SimScene scene_;
  SimFaults faults_;

  mutable Mutex mutex_;
  SimCameraHost* host_ LUMARO_GUARDED_BY(mutex_);
  bool plugged_ LUMARO_GUARDED_BY(mutex_) = false;
  std::uint64_t generation_ LUMARO_GUARDED_BY(mutex_) = 0;  // grows at every plug and unplug
  bool deviceOpen_ LUMARO_GUARDED_BY(mutex_) = false;       // a device of generation_ is open
  SimStream* stream_ LUMARO_GUARDED_BY(mutex_) = nullptr;   // that device's stream
  std::array<SimSensor, camproto::kSensorCount> sensors_ LUMARO_GUARDED_BY(mutex_);
  std::uint32_t readSelect_ LUMARO_GUARDED_BY(mutex_) = 0;
  std::uint32_t busAddress_ LUMARO_GUARDED_BY(mutex_) = 0;
  std::uint32_t routing_ LUMARO_GUARDED_BY(mutex_) = 0;
  bool booted_ LUMARO_GUARDED_BY(mutex_) = false;
  SimFirmwareVersion version_ LUMARO_GUARDED_BY(mutex_);  // 0.0.0 when not booted
  SimFileStore eeprom_ LUMARO_GUARDED_BY(mutex_);
  SimFlash flash_ LUMARO_GUARDED_BY(mutex_);
  std::uint64_t capturesSent_ LUMARO_GUARDED_BY(mutex_) = 0;
  std::uint64_t lastSceneCapture_ LUMARO_GUARDED_BY(mutex_) = 0;

  // Producer thread: the panorama being cut into views.
  Mutex renderMutex_;
  std::vector<std::uint8_t> panoramaBuffer_ LUMARO_GUARDED_BY(renderMutex_);
};
