#pragma once
// OpenCL failures: every call's status goes through checkCL, which writes a
// line naming the error and where it happened and throws CLError.

#include <CL/cl.h>

#include <stdexcept>
#include <string>

class CLError : public std::runtime_error {
 public:
  CLError(const std::string& message, cl_int code) : std::runtime_error(message), code_(code) {}
  cl_int code() const { return code_; }

 private:
  cl_int code_;
};

// The standard name of an OpenCL status ("CL_SUCCESS" ...
// "CL_INVALID_DEVICE_PARTITION_COUNT"), "Unknown CL error" for any other.
const char* clErrorName(cl_int code);

// Nothing for CL_SUCCESS. Otherwise writes "OpenCL error <name> (<code>) at
// <file>:<line>" as one line to the error stream and throws it as CLError.
void checkCL(cl_int code, const char* file, int line);

#define CHECK_CL(status) checkCL((status), __FILE__, __LINE__)
