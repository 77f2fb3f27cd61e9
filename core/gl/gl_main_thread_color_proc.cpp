// The GPU colour stage offered for colour work on the main thread (exports
// in the program): the display's shader pass, its picture read back at once.
// Offered only once a display has installed the GL hooks.
#include <exception>
#include <memory>

#include "core/color/main_thread_color_proc.h"
#include "core/gl/gl_color_proc.h"
#include "core/gl/gl_hooks.h"

namespace {

class GLMainThreadColorProc : public MainThreadColorProc {
 public:
  Image process(const Image& mosaic, const ColorParams& params) override {
    try {
      GLScope scope;
      if (!scope.ready()) return Image();
      Image out = proc_.process(mosaic, params);
      // The pass's target is overwritten by the next call: the pixels leave
      // it now, as a local image of their own.
      if (out.empty() || !out.local()) return Image();
      return out;
    } catch (const std::exception&) {
      // A read-back that failed: the caller does the work on the CPU.
      return Image();
    }
  }

 private:
  GLColorProc proc_;
};

const struct Registration {
  Registration() {
    setMainThreadColorProcFactory([]() -> std::unique_ptr<MainThreadColorProc> {
      if (!glHooksInstalled()) return nullptr;
      return std::make_unique<GLMainThreadColorProc>();
    });
  }
} registration;

}  // namespace
