#pragma once
// Messages of the GL layer (shaders, textures, downloads): lumaro.gl.

#include "core/async/log.h"

LUMARO_LOG_CATEGORY(lcGl, "lumaro.gl")
