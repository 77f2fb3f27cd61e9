#pragma once
// Messages of the camera models (calibration memory): lumaro.camera.

#include "core/async/log.h"

LUMARO_LOG_CATEGORY(lcCamera, "lumaro.camera")
