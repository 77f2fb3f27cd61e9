#pragma once
// Messages of the image types and converters: lumaro.image.

#include "core/async/log.h"

LUMARO_LOG_CATEGORY(lcImage, "lumaro.image")
