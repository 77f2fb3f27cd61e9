#pragma once
// Messages of the screen framework (registration, the screen stack): lumaro.screen.

#include "core/async/log.h"

LUMARO_LOG_CATEGORY(lcScreen, "lumaro.screen")
