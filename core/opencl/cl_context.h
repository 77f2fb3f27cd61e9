#pragma once
// The process's OpenCL context: the first GPU device found, with its
// command queue, made on first use. Creation writes the platform listing to
// the error stream ("<n> opencl platforms available", one line per platform
// info item) and throws CLError when no device is found
// (CL_DEVICE_NOT_FOUND, -1) or a call fails.
//
// Threads: current() from any thread (creation under a process-wide mutex);
// program() under the context's own mutex, which guards programs_. OpenCL
// objects themselves are thread-safe.

#include <CL/cl.h>

#include <map>
#include <memory>
#include <string>

#include "core/async/mutex.h"

class CLContext {
 public:
  // The process's context on the first GPU device; made on the first call
  // that succeeds. Throws CLError.
  static std::shared_ptr<CLContext> current();
  // A context of its own on the first device of `deviceType`, listed and
  // made the same way (tests ask for CL_DEVICE_TYPE_CPU). Throws CLError.
  static std::shared_ptr<CLContext> create(cl_device_type deviceType);

  CLContext(const CLContext&) = delete;
  CLContext& operator=(const CLContext&) = delete;
  ~CLContext();

  cl_context context() const { return context_; }
  cl_command_queue queue() const { return queue_; }
  cl_device_id device() const { return device_; }

  // The registered program source `name` built for this context's device,
  // once. Throws CLError for an unknown name or a failed build (the build
  // log is written first).
  cl_program program(const std::string& name);

 private:
  CLContext() = default;

  cl_device_id device_ = nullptr;
  cl_context context_ = nullptr;
  cl_command_queue queue_ = nullptr;
  Mutex mutex_;
  std::map<std::string, cl_program> programs_ LUMARO_GUARDED_BY(mutex_);
};
