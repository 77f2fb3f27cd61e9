#pragma once
// Messages of the USB access layer: lumaro.usb (the libusb backend) and
// lumaro.simcam (the simulated cameras).

#include "core/async/log.h"

LUMARO_LOG_CATEGORY(lcUsb, "lumaro.usb")
LUMARO_LOG_CATEGORY(lcSimcam, "lumaro.simcam")
