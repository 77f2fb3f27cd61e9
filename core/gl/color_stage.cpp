#include "core/gl/color_stage.h"

#include <memory>
#include <utility>

#include "core/async/function_future.h"
#include "core/gl/color_camera.h"
#include "core/gl/future_value.h"
#include "core/gl/gl_color_proc.h"

namespace {

float thousandths(const Future_<int>& f, int fallback) { return float(futureValueOr(f, fallback)) / 1000.0f; }

}  // namespace

Future_<ImageFrame> colorStageFuture(Future_<ImageFrame> frames, ColorSettingsFutures s) {
  auto proc = std::make_shared<GLColorProc>();
  return functionFuture(
      {frames, s.raw, s.blackLevel1k, s.brightness1k, s.gamma1k, s.red1k, s.green1k, s.blue1k},
      [frames, s, proc]() {
        ImageFrame out = futureValueOr(frames, ImageFrame());
        if (futureValueOr(s.raw, false) || !frameNeedsDemosaic(out)) return out;
        out.image = proc->process(out.image, thousandths(s.red1k, 1177), thousandths(s.green1k, 1268),
                                  thousandths(s.blue1k, 1645), thousandths(s.blackLevel1k, 20),
                                  thousandths(s.gamma1k, 1000), thousandths(s.brightness1k, 1970), 1, 1);
        return out;
      });
}

Future_<bool> isColorDeviceFuture(Future_<std::string> deviceName) {
  return functionFuture({deviceName},
                        [deviceName]() { return isColorCameraSource(futureValueOr(deviceName, std::string())); });
}
