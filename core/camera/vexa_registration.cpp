// The camera model's capability factories: each creates its object only for
// devices of type "vexa5u3mt9v022".
#include "core/camera/device_init_vexa5u3mt9v022.h"
#include "core/camera/device_properties_vexa5u3mt9v022.h"
#include "core/camera/firmware_manager_vexa5u3mt9v022.h"
#include "core/camera/image_sensor_controls_vexa5u3mt9v022.h"
#include "core/camera/image_stream_vexa5u3mt9v022.h"
#include "core/camera/mfg_info_vexa5u3mt9v022.h"
#include "core/camera/pano_calib_vexa5u3mt9v022.h"
#include "core/camera/vexa_camera.h"

namespace {
using namespace DeviceInterfaces;

// Each object registers one interface of the camera model with the class implementing it, under
// the device type string. Nothing in this file reads them after their constructors run at static
// initialization.
const InterfaceImplRegistration<DeviceInitImpl, DeviceInit_vexa5u3mt9v022> deviceInit(vexa::kDeviceType);
const InterfaceImplRegistration<PanoCalibImpl, PanoCalib_vexa5u3mt9v022> panoCalib(vexa::kDeviceType);
// This and the calibration both take the device's EEPromImpl and carry on without one: the name is
// neither read nor written, and the calibration stays at zero.
const InterfaceImplRegistration<MfgInfoImpl, MfgInfo_vexa5u3mt9v022> mfgInfo(vexa::kDeviceType);
const InterfaceImplRegistration<ImageSensorControlsImpl, ImageSensorControls_vexa5u3mt9v022> controls(
    vexa::kDeviceType);
const InterfaceImplRegistration<DevicePropertiesImpl, DeviceProperties_vexa5u3mt9v022> properties(vexa::kDeviceType);
const InterfaceImplRegistration<ImageStreamImpl, ImageStream_vexa5u3mt9v022> imageStream(vexa::kDeviceType);
const InterfaceImplRegistration<FirmwareManagerImpl, FirmwareManagerImpl_vexa5u3mt9v022> firmware(vexa::kDeviceType);
}  // namespace
