#pragma once
// Messages of the window's widgets, bindings and shell: lumaro.ui.

#include "core/async/log.h"

LUMARO_LOG_CATEGORY(lcUi, "lumaro.ui")
