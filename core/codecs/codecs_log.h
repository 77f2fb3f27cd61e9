#pragma once
// Messages of the image codecs module: lumaro.codecs.

#include "core/async/log.h"

LUMARO_LOG_CATEGORY(lcCodecs, "lumaro.codecs")
