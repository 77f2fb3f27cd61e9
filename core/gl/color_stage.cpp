/*
 * Builds the colour stage as futures recomputed from the frame and the seven settings. Each stage
 * uses one GLColorProc, which the recompute closure keeps alive.
 */
#include "core/gl/color_stage.h"

#include <memory>
#include <utility>

#include "core/async/function_future.h"
#include "core/color/color_camera.h"
#include "core/color/color_params.h"
#include "core/gl/future_value.h"
#include "core/gl/gl_color_proc.h"

ColorParams currentColorParams(const ColorSettingsFutures& s) {
  ColorParams p;
  // Each setting reads its future, or keeps the ColorParams default already in p.
  p.raw = futureValueOr(s.raw, p.raw);
  p.blackLevel1k = futureValueOr(s.blackLevel1k, p.blackLevel1k);
  p.brightness1k = futureValueOr(s.brightness1k, p.brightness1k);
  p.gamma1k = futureValueOr(s.gamma1k, p.gamma1k);
  p.red1k = futureValueOr(s.red1k, p.red1k);
  p.green1k = futureValueOr(s.green1k, p.green1k);
  p.blue1k = futureValueOr(s.blue1k, p.blue1k);
  return p;
}

Future_<ImageFrame> colorStageFuture(Future_<ImageFrame> frames, ColorSettingsFutures s) {
  // Shared so the closure holds one processor, and its single target, for as long as the future
  // lives; each recompute overwrites that target.
  auto proc = std::make_shared<GLColorProc>();
  return functionFuture(
      {frames, s.raw, s.blackLevel1k, s.brightness1k, s.gamma1k, s.red1k, s.green1k, s.blue1k},
      [frames, s, proc]() {
        ImageFrame out = futureValueOr(frames, ImageFrame());
        const ColorParams params = currentColorParams(s);
        // Raw output, or a frame that needs no demosaic, is returned as copied without touching
        // GL.
        if (params.raw || !frameNeedsDemosaic(out)) return out;
        out.image = proc->process(out.image, params);
        return out;
      });
}

Future_<bool> isColorDeviceFuture(Future_<std::string> deviceName) {
  // A device name not yet known is tested as an empty string.
  return functionFuture({deviceName},
                        [deviceName]() { return isColorCameraSource(futureValueOr(deviceName, std::string())); });
}
