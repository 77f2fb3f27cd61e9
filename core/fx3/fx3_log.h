#pragma once
// Messages of the FX3 camera driver: lumaro.fx3.

#include "core/async/log.h"

LUMARO_LOG_CATEGORY(lcFx3, "lumaro.fx3")
