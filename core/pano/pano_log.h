#pragma once
// Messages of the stitching filters: lumaro.pano.

#include "core/async/log.h"

LUMARO_LOG_CATEGORY(lcPano, "lumaro.pano")
