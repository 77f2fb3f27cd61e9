// The live screen's exposure instruments in the program's window, against a
// simulated camera looking at a scene with a saturated patch that only one
// sensor sees: the histogram panel's clipped shares and seam steps, the
// View menu and toolbar switches, and the clipping overlay on the picture.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <fstream>

#include "qt/screens/histogram_panel.h"
#include "tests/qt/screens/pano_screen_fixture.h"
#include "tests/support/qt_pump.h"
#include "tests/support/temp_home.h"

namespace {

const std::string kMono = "vexa5u3mt9v022:SIM0002";

// The simulated camera's panorama is 3360 x 500; its sensors see the
// columns [0, 752), [656, 1408), [1296, 2048), [1960, 2712) and
// [2608, 3360). The patch lies where only sensor 2 (the third) looks.
constexpr int kSceneWidth = 3360, kSceneHeight = 500;
constexpr int kPatchLeft = 1500, kPatchRight = 1860;

// A textured mid-grey scene (50 to 109: never clipped, however the
// automatic exposure settles) with a white patch.
std::string writeScene() {
  const std::string path = testHome() + "/bright_patch.pgm";
  std::ofstream out(path, std::ios::binary);
  out << "P5\n" << kSceneWidth << " " << kSceneHeight << "\n255\n";
  for (int y = 0; y < kSceneHeight; ++y)
    for (int x = 0; x < kSceneWidth; ++x) {
      const bool patch = x >= kPatchLeft && x < kPatchRight && y >= 150 && y < 350;
      out.put(char(patch ? 255 : 50 + (x / 5 + y / 3) % 60));
    }
  return path;
}

struct Clipped {
  double low = -1, high = -1;
};

Clipped clippedOf(const QLabel* label) {
  static const QRegularExpression re(QStringLiteral("at 0: ([0-9.]+) %  at 255: ([0-9.]+) %"));
  const QRegularExpressionMatch m = re.match(label->text());
  if (!m.hasMatch()) return {};
  return {m.captured(1).toDouble(), m.captured(2).toDouble()};
}

bool isClipPaint(QRgb p) { return qRed(p) == 255 && qGreen(p) == 0 && qBlue(p) == 0; }

long paintedPixels(const QImage& picture) {
  long n = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) n += isClipPaint(picture.pixel(x, y));
  return n;
}

class ExposureInstrumentsTest : public PanoScreenTest {
 protected:
  void SetUp() override {
    plug("SIM0002", writeScene());
    start();
    ASSERT_TRUE(choose(kMono));
    ASSERT_TRUE(waitForPicture(kMono));
  }
};

TEST_F(ExposureInstrumentsTest, ClippedShareShowsForTheSensorThatSeesTheBrightPatchOnly) {
  auto* panel = child<HistogramPanel>("histogram_panel");
  auto* button = child<QPushButton>("histograms_button");
  QAction* entry = menuEntry("&View", "Histograms");
  ASSERT_TRUE(panel && button && entry);
  EXPECT_FALSE(panel->isVisible()) << "off until asked for";
  EXPECT_FALSE(entry->isChecked());
  EXPECT_FALSE(panel->modeBox()->isEnabled()) << "a grey camera has no Bayer channels";

  button->click();
  ASSERT_TRUE(pumpUntil([&] { return panel->isVisible() && entry->isChecked(); })) << "the menu follows the button";

  std::vector<QLabel*> labels;
  for (int k = 0; k < HistogramPanel::kSensors; ++k)
    labels.push_back(child<QLabel>(QStringLiteral("clipped_label_%1").arg(k).toLatin1().constData()));
  ASSERT_TRUE(pumpUntil([&] {
    for (QLabel* l : labels)
      if (clippedOf(l).high < 0) return false;
    return true;
  })) << labels[0]->text().toStdString();
  for (int k = 0; k < HistogramPanel::kSensors; ++k) {
    const Clipped c = clippedOf(labels[std::size_t(k)]);
    SCOPED_TRACE(k);
    // The scene has no black; no packet fills the first 512 bytes of the
    // camera's picture (the first sensor's), which stay 0: 0.14 %.
    EXPECT_LT(c.low, 0.2);
    if (k == 2)
      // The patch is 360 x 200 of the sensor's 752 x 480: about 20 %.
      EXPECT_NEAR(c.high, 100.0 * 360 * 200 / (752 * 480), 3.0);
    else
      EXPECT_EQ(c.high, 0.0);
  }
  // The patch lies away from the overlaps: every seam shows a value, and
  // the sensors' automatic exposure settles close together on the grey.
  for (int s = 0; s + 1 < HistogramPanel::kSensors; ++s) {
    const QString text = child<QLabel>(QStringLiteral("seam_label_%1").arg(s).toLatin1().constData())->text();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("^S%1\u2013S%2\n[+-][0-9]+\\.[0-9] %$").arg(s + 1).arg(s + 2))))
        << text.toStdString();
  }

  // Off through the menu: the panel goes, the button follows.
  entry->trigger();
  EXPECT_TRUE(pumpUntil([&] { return !panel->isVisible() && !button->isChecked(); }));
}

TEST_F(ExposureInstrumentsTest, ClippingOverlayPaintsThePatchOnly) {
  EXPECT_EQ(paintedPixels(grab()), 0) << "no paint before it is asked for";

  auto* button = child<QPushButton>("clipping_button");
  QAction* entry = menuEntry("&View", "Clipping");
  ASSERT_TRUE(button && entry);
  entry->trigger();
  ASSERT_TRUE(pumpUntil([&] { return button->isChecked(); }));

  // The picture spans the canvas width: the panorama's column x shows at
  // x / 3360 of it.
  QImage picture;
  long painted = 0, outside = 0;
  ASSERT_TRUE(pumpUntil([&] {
    picture = grab();
    painted = outside = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        if (isClipPaint(picture.pixel(x, y))) {
          ++painted;
          const double sceneX = (x + 0.5) * kSceneWidth / picture.width();
          if (sceneX < kPatchLeft - 10 || sceneX > kPatchRight + 10) ++outside;
        }
    return painted > 0;
  }));
  EXPECT_EQ(outside, 0) << "only the patch is at full scale";

  button->click();
  EXPECT_TRUE(pumpUntil([&] { return paintedPixels(grab()) == 0; })) << "off again";
}

}  // namespace
