#pragma once
// Messages of the OpenCL layer: lumaro.opencl.

#include "core/async/log.h"

LUMARO_LOG_CATEGORY(lcOpencl, "lumaro.opencl")
