#pragma once
// Messages of export (frames to image and video files): lumaro.export.

#include "core/async/log.h"

LUMARO_LOG_CATEGORY(lcExport, "lumaro.export")
