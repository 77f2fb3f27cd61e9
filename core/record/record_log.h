#pragma once
// Messages of the recorder and the track files: lumaro.record; of playback:
// lumaro.playback.

#include "core/async/log.h"

LUMARO_LOG_CATEGORY(lcRecord, "lumaro.record")
LUMARO_LOG_CATEGORY(lcPlayback, "lumaro.playback")
