/*
 * Tests OpenCL error naming and checking, context creation on a machine without a GPU, and a
 * CL-backed image storage read back on the CPU. checkCL writes its message to stderr and throws
 * CLError with the same text. In the image test a kernel fills the storage, its event becomes the
 * storage's precondition, and the first local() call turns the storage into local memory. A global
 * environment gives PoCL one cache folder for the whole run.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/image/image.h"
#include "core/image/image_storage_converter.h"
#include "core/opencl/cl_context.h"
#include "core/opencl/cl_error.h"
#include "core/opencl/cl_image_storage.h"
#include "core/opencl/cl_program_source.h"

namespace {

// PoCL settles its kernel cache under the HOME of its first use, and every
// test here gets a HOME of its own that goes away after it: give it one
// folder for the whole run instead.
struct PoclCache : ::testing::Environment {
  // The process id keeps folders of runs going on at the same time apart; TearDown removes the
  // folder and ignores any error.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("lumaro-opencl-test-" + std::to_string(getpid()));
  // Global environments are set up before any test, so the variable is in place before the first
  // PoCL use; the 1 overwrites any earlier value.
  void SetUp() override { setenv("POCL_CACHE_DIR", dir.c_str(), 1); }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};
::testing::Environment* const poclCache = ::testing::AddGlobalTestEnvironment(new PoclCache);

// Codes 0 to -19 and -30 to -68 have names; the gap -20 to -29, codes past -68 and positive codes
// are unknown.
TEST(CLError, NamesTheStandardCodesAndOnlyThose) {
  struct Case {
    cl_int code;
    const char* name;
  } cases[] = {{0, "CL_SUCCESS"},
               {-1, "CL_DEVICE_NOT_FOUND"},
               {-19, "CL_KERNEL_ARG_INFO_NOT_AVAILABLE"},
               {-20, "Unknown CL error"},
               {-29, "Unknown CL error"},
               {-30, "CL_INVALID_VALUE"},
               {-59, "CL_INVALID_OPERATION"},
               {-68, "CL_INVALID_DEVICE_PARTITION_COUNT"},
               {-69, "Unknown CL error"},
               {-1001, "Unknown CL error"},
               {1, "Unknown CL error"}};
  for (const Case& c : cases) EXPECT_STREQ(clErrorName(c.code), c.name) << c.code;
}

TEST(CLError, CheckWritesTheLineAndThrowsIt) {
  EXPECT_NO_THROW(checkCL(CL_SUCCESS, "a.cpp", 1));
  testing::internal::CaptureStderr();
  try {
    checkCL(CL_OUT_OF_RESOURCES, "core/opencl/x.cpp", 42);
    ADD_FAILURE() << "no exception";
  } catch (const CLError& e) {
    EXPECT_EQ(e.code(), -5);
    EXPECT_STREQ(e.what(), "OpenCL error CL_OUT_OF_RESOURCES (-5) at core/opencl/x.cpp:42");
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "OpenCL error CL_OUT_OF_RESOURCES (-5) at core/opencl/x.cpp:42\n");
}

// Looks at no more than 32 platforms, since count can be larger than the array; only device counts
// are asked for.
bool anyDevice(cl_device_type type) {
  cl_platform_id platforms[32];
  cl_uint count = 0;
  if (clGetPlatformIDs(32, platforms, &count) != CL_SUCCESS) return false;
  for (cl_uint p = 0; p < std::min(count, cl_uint(32)); ++p) {
    cl_uint n = 0;
    if (clGetDeviceIDs(platforms[p], type, 0, nullptr, &n) == CL_SUCCESS && n > 0) return true;
  }
  return false;
}

TEST(CLContext, WithoutAGPUDeviceTheFirstUseThrowsDeviceNotFound) {
  if (anyDevice(CL_DEVICE_TYPE_GPU)) GTEST_SKIP() << "this machine has an OpenCL GPU";
  cl_uint platforms = 0;
  // If listing platforms fails, none are counted and the log must start with 0.
  if (clGetPlatformIDs(0, nullptr, &platforms) != CL_SUCCESS) platforms = 0;
  testing::internal::CaptureStderr();
  try {
    CLContext::current();
    ADD_FAILURE() << "no exception";
  } catch (const CLError& e) {
    EXPECT_EQ(e.code(), -1);
    EXPECT_NE(std::string(e.what()).find("OpenCL error CL_DEVICE_NOT_FOUND (-1) at "), std::string::npos) << e.what();
  }
  const std::string log = testing::internal::GetCapturedStderr();
  // rfind at position 0 succeeds only if the log begins with the platform count line.
  EXPECT_EQ(log.rfind(std::to_string(platforms) + " opencl platforms available\n", 0), 0u) << log;
  for (cl_uint p = 0; p < platforms; ++p) {
    for (int item = 0; item < 5; ++item)
      EXPECT_NE(log.find("opencl platform " + std::to_string(p) + " info " + std::to_string(item) + ": "),
                std::string::npos)
          << log;
    EXPECT_NE(log.find("failed querying device info for platform  " + std::to_string(p) + "\n"), std::string::npos)
        << log;
  }
}

TEST(CLImage, ClbufImageWrittenByCltestReadsBackAsTheGradient) {
  // These checks come before the skip, so a missing program source or converter fails even on a
  // machine without a device.
  ASSERT_NE(clProgramSource("color.cl"), nullptr);
  ASSERT_NE(ImageStorageConverterFactory::lookup("clbuf", "local"), nullptr);
  if (!anyDevice(CL_DEVICE_TYPE_CPU)) GTEST_SKIP() << "no OpenCL CPU device (pocl-opencl-icd)";
  std::shared_ptr<CLContext> cl = CLContext::create(CL_DEVICE_TYPE_CPU);

  // Wider than 752, so red saturates on the right.
  const int w = 800, h = 60;
  const ImageRegions regions{{0, 0, 400, 60}, {400, 0, 400, 60}};
  std::unique_ptr<CLImageStorage> storage = CLImageStorage::create(cl, RGBA32, w, h, regions);
  // The row pitch may be padded beyond the 4 bytes per pixel.
  EXPECT_GE(storage->rowPitch(), std::size_t(w) * 4);

  cl_int status = CL_SUCCESS;
  cl_kernel kernel = clCreateKernel(cl->program("color.cl"), "cltest", &status);
  CHECK_CL(status);
  cl_mem image = storage->image();
  CHECK_CL(clSetKernelArg(kernel, 0, sizeof image, &image));
  const std::size_t global[2] = {std::size_t(w), std::size_t(h)};
  cl_event written = nullptr;
  CHECK_CL(clEnqueueNDRangeKernel(cl->queue(), kernel, 2, nullptr, global, nullptr, 0, nullptr, &written));
  clReleaseKernel(kernel);
  storage->setPrecondition({written});  // the read waits for the kernel

  Image picture{std::shared_ptr<ImageStorage>(std::move(storage))};
  EXPECT_EQ(picture.storage()->kind(), "clbuf");
  ASSERT_NE(picture.local(), nullptr);
  // Asking for local() converted the storage in place, so its kind has changed from clbuf to
  // local.
  EXPECT_EQ(picture.storage()->kind(), "local");
  EXPECT_EQ(picture.format(), RGBA32);
  EXPECT_EQ(picture.regions(), regions);
  // Clamps to 1 before scaling: red at x = 376 is lround(127.5) = 128 and is 255 from x = 752 on;
  // blue at y = 59 is about 4; one step off is allowed.
  auto expected = [](double v) { return std::lround(std::min(v, 1.0) * 255.0); };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = picture.plane(0) + y * picture.stride(0) + x * 4;
      ASSERT_LE(std::abs(p[0] - expected(x / 752.0)), 1) << x << "," << y;
      ASSERT_EQ(p[1], 0) << x << "," << y;
      ASSERT_LE(std::abs(p[2] - expected(y / 3500.0)), 1) << x << "," << y;
      ASSERT_EQ(p[3], 255) << x << "," << y;
    }

  // Formats without an OpenCL image of bytes are refused, not guessed.
  testing::internal::CaptureStderr();
  // The refused format throws CLError; the stderr line it writes is captured and dropped.
  EXPECT_THROW(CLImageStorage::create(cl, RGB24, 4, 4), CLError);
  testing::internal::GetCapturedStderr();
}

}  // namespace
