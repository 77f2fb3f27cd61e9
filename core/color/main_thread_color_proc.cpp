#include "core/color/main_thread_color_proc.h"

namespace {
// Set before main by the GL layer's registration, read afterwards.
MainThreadColorProcFactory& factory() {
  static MainThreadColorProcFactory f;
  return f;
}
}  // namespace

void setMainThreadColorProcFactory(MainThreadColorProcFactory f) { factory() = std::move(f); }

std::unique_ptr<MainThreadColorProc> makeMainThreadColorProc() {
  return factory() ? factory()() : nullptr;
}
