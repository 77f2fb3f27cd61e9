#pragma once
// Messages of lumaro-cli that are no command output (the camera coming and going):
// lumaro.cli.

#include "core/async/log.h"

LUMARO_LOG_CATEGORY(lcCli, "lumaro.cli")
