// Exports in the program, where a display has installed the GL hooks: the
// colour stage is the display's own GPU pass, read back on the main thread.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "core/color/main_thread_color_proc.h"
#include "core/export/color_export.h"
#include "core/export/export_paths.h"
#include "core/export/image_export.h"
#include "core/gl/gl_color_proc.h"
#include "tests/core/export/export_test_support.h"
#include "tests/core/gl/gl_test_context.h"
#include "tests/core/gl/photo_mosaic.h"
#include "tests/support/temp_home.h"

namespace {

TEST(GLExportColor, ExportsUseTheDisplaysStageWhereAContextIsAtHand) {
  ASSERT_TRUE(ensureTestGLContext()) << "no GL context (run under Xvfb)";
  const cv::Mat photo = loadTestPhoto(96, 64);
  ASSERT_FALSE(photo.empty()) << kTestPhotoPath << " is missing (scripts/deps.sh installs it)";
  ColorParams warm;
  warm.red1k = 1400, warm.gamma1k = 900;

  // The factory offers the GPU stage; its pictures are local and the pass's own.
  std::unique_ptr<MainThreadColorProc> gpu = makeMainThreadColorProc();
  ASSERT_TRUE(gpu);
  Image mosaic = bayerMosaic(photo);
  Image picture = gpu->process(mosaic, warm);
  ASSERT_FALSE(picture.empty());
  EXPECT_EQ(picture.storage()->kind(), "local");
  GLColorProc pass;
  EXPECT_TRUE(samePixels(picture, pass.process(mosaic, warm)));

  auto target = std::make_shared<RecordExportTarget>(testHome() + "/probe");
  EXPECT_TRUE(ColorExport(std::make_unique<ImageExport>("PNG", -1, target), warm).onGpu());

  // Through the whole pipeline: the files hold the GPU stage's pictures.
  ImageFrame frame;
  frame.source = "vexa5u3mt9v022:GPU0001";
  frame.timestamp = 1000;
  frame.index = 3;
  frame.image = mosaic;
  const RecordTrackInfo track = writeTrack("Gpu", {frame});
  RecordExportParams params;
  putExportColorParams(params, warm);
  const std::string out = testHome() + "/out";
  ASSERT_TRUE(exportTracks({track}, "PNG", out, params).finished);
  cv::Mat stored = cv::imread(out + "/" + imageExportPath(track, -1, 3, ".png"), cv::IMREAD_UNCHANGED);
  ASSERT_EQ(stored.channels(), 3);
  cv::cvtColor(stored, stored, cv::COLOR_BGR2RGB);
  EXPECT_TRUE(samePixels(Image::wrap(RGB24, stored.cols, stored.rows, int(stored.step[0]), stored.data, false),
                         picture));
}

}  // namespace
