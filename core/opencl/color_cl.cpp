// Registers "color.cl", embedded at build time (see CMakeLists.txt).
#include "core/opencl/cl_program_source.h"

extern const char kColorCLSource[];

namespace {

const CLProgramSourceRegistration colorCL("color.cl", kColorCLSource, LUMARO_OPENCL_SOURCE_DIR "/color.cl");

}  // namespace
