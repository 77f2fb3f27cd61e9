/*
 * Finds OpenCL devices, creates the context and command queue for the first one found, and builds
 * named program sources once per context. listDevices feeds create, current keeps one shared GPU
 * context for the process, and program caches built programs in programs_ under the context's
 * mutex.
 */
#include "core/opencl/cl_context.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/opencl/cl_error.h"
#include "core/opencl/cl_program_source.h"
#include "core/opencl/opencl_log.h"

namespace {

constexpr cl_uint kMaxPlatforms = 32;
constexpr cl_uint kMaxDevices = 32;
constexpr std::size_t kMaxInfoBytes = 512;

// Profile, version, name, vendor, extensions.
constexpr cl_platform_info kPlatformInfo[] = {CL_PLATFORM_PROFILE, CL_PLATFORM_VERSION, CL_PLATFORM_NAME,
                                              CL_PLATFORM_VENDOR, CL_PLATFORM_EXTENSIONS};

// Every device of `type` on every platform, in platform order, with the
// listing written to the error stream.
std::vector<cl_device_id> listDevices(cl_device_type type) {
  cl_platform_id platforms[kMaxPlatforms];
  cl_uint count = 0;
  // A failed query counts as no platforms, so create reports CL_DEVICE_NOT_FOUND.
  if (clGetPlatformIDs(kMaxPlatforms, platforms, &count) != CL_SUCCESS) count = 0;
  // The reported count is the total available and can exceed the array, so only the filled entries
  // are used.
  if (count > kMaxPlatforms) count = kMaxPlatforms;
  LUMARO_INFO(lcOpencl) << count << " opencl platforms available";
  std::vector<cl_device_id> devices;
  for (cl_uint p = 0; p < count; ++p) {
    for (std::size_t item = 0; item < std::size(kPlatformInfo); ++item) {
      // One byte more than the query may fill, all zeroed, so the text always ends in a
      // terminator.
      char text[kMaxInfoBytes + 1] = {};
      const cl_int status = clGetPlatformInfo(platforms[p], kPlatformInfo[item], kMaxInfoBytes, text, nullptr);
      if (status == CL_SUCCESS)
        LUMARO_INFO(lcOpencl) << "opencl platform " << p << " info " << item << ": " << text;
      else
        LUMARO_WARNING(lcOpencl) << "failed querying platform info " << status;
    }
    cl_device_id found[kMaxDevices];
    cl_uint n = 0;
    // A platform whose device query fails, including one with no device of this type, is skipped
    // rather than ending the listing.
    if (clGetDeviceIDs(platforms[p], type, kMaxDevices, found, &n) != CL_SUCCESS) {
      LUMARO_WARNING(lcOpencl) << "failed querying device info for platform  " << p;
      continue;
    }
    devices.insert(devices.end(), found, found + std::min(n, kMaxDevices));
  }
  return devices;
}

}  // namespace

std::shared_ptr<CLContext> CLContext::current() {
  static Mutex mutex;  // guards the context
  // The pointer is never deleted, so the context is not destroyed during static destruction at
  // exit.
  static std::shared_ptr<CLContext>* context = new std::shared_ptr<CLContext>;  // kept until exit
  MutexLocker lock(mutex);
  // If create throws, the slot stays empty and the next call tries again.
  if (!*context) *context = create(CL_DEVICE_TYPE_GPU);
  return *context;
}

std::shared_ptr<CLContext> CLContext::create(cl_device_type deviceType) {
  const std::vector<cl_device_id> devices = listDevices(deviceType);
  if (devices.empty()) CHECK_CL(CL_DEVICE_NOT_FOUND);
  std::shared_ptr<CLContext> c(new CLContext);
  c->device_ = devices.front();
  cl_platform_id platform = nullptr;
  // The context properties need the platform of the chosen device, not simply the first platform
  // listed.
  CHECK_CL(clGetDeviceInfo(c->device_, CL_DEVICE_PLATFORM, sizeof platform, &platform, nullptr));
  const cl_context_properties properties[] = {CL_CONTEXT_PLATFORM, cl_context_properties(platform), 0};
  cl_int status = CL_SUCCESS;
  c->context_ = clCreateContext(properties, 1, &c->device_, nullptr, nullptr, &status);
  CHECK_CL(status);
  c->queue_ = clCreateCommandQueue(c->context_, c->device_, 0, &status);
  CHECK_CL(status);
  return c;
}

CLContext::~CLContext() {
  // Programs are released first, then the queue, then the context they belong to.
  for (auto& [name, program] : programs_) clReleaseProgram(program);
  if (queue_) clReleaseCommandQueue(queue_);
  if (context_) clReleaseContext(context_);
}

cl_program CLContext::program(const std::string& name) {
  // The lock stays held through the build, so concurrent callers asking for one name build it only
  // once.
  MutexLocker lock(mutex_);
  auto it = programs_.find(name);
  if (it != programs_.end()) return it->second;
  const CLProgramSource* source = clProgramSource(name);
  if (!source) {
    LUMARO_WARNING(lcOpencl) << "no opencl program " << name;
    CHECK_CL(CL_INVALID_PROGRAM);
  }
  const char* text = source->source.c_str();
  cl_int status = CL_SUCCESS;
  cl_program program = clCreateProgramWithSource(context_, 1, &text, nullptr, &status);
  CHECK_CL(status);
  status = clBuildProgram(program, 1, &device_, "", nullptr, nullptr);
  if (status != CL_SUCCESS) {
    std::size_t size = 0;
    // The first call only asks for the log size; the second fills a buffer of that size.
    clGetProgramBuildInfo(program, device_, CL_PROGRAM_BUILD_LOG, 0, nullptr, &size);
    std::string log(size, '\0');
    clGetProgramBuildInfo(program, device_, CL_PROGRAM_BUILD_LOG, size, log.data(), nullptr);
    LUMARO_WARNING(lcOpencl) << "opencl program " << name << " build failure:\n" << log.c_str();
    // The failed program is released before the throw, because it never enters programs_.
    clReleaseProgram(program);
    CHECK_CL(status);
  }
  programs_.emplace(name, program);
  return program;
}
