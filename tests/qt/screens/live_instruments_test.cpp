// The live screen's instruments in the program's window, against simulated
// cameras: the status bar's rates, the pixel probe, snapshots and the View
// menu's zoom.
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStatusBar>
#include <chrono>
#include <cmath>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <thread>

#include "core/export/snapshot_files.h"
#include "qt/canvas/canvas3d.h"
#include "qt/canvas/std_2d_navigation.h"
#include "qt/screens/live_status.h"
#include "tests/core/export/export_test_support.h"
#include "tests/qt/screens/pano_screen_fixture.h"
#include "tests/support/qt_pump.h"
#include "tests/support/widget_input.h"

namespace {

const std::string kColour = "vexa5u3mt9v022:SIM0001";
const std::string kMono = "vexa5u3mt9v022:SIM0002";
constexpr int kSensorWidth = 752;

class LiveInstrumentsTest : public PanoScreenTest {
 protected:
  QLabel* statusLabel(const char* name) const {
    auto* label = window_->statusBar()->findChild<QLabel*>(name);
    EXPECT_TRUE(label) << name;
    return label;
  }
  // Starts on `path` and waits for its picture.
  void startOn(const std::string& path) {
    start();
    ASSERT_TRUE(choose(path));
    ASSERT_TRUE(waitForPicture(path));
  }
};

TEST_F(LiveInstrumentsTest, StatusBarShowsPlausibleRates) {
  plug("SIM0002");
  startOn(kMono);
  QLabel* rates = statusLabel("rates_label");
  ASSERT_TRUE(rates);
  const QRegularExpression form("^Camera (\\d+) fps  Shown (\\d+) fps  Missing (\\d+)$");
  int camera = 0, shown = 0, missing = -1;
  ASSERT_TRUE(pumpUntil([&] {
    const QRegularExpressionMatch m = form.match(rates->text());
    if (!m.hasMatch()) return false;
    camera = m.captured(1).toInt();
    shown = m.captured(2).toInt();
    missing = m.captured(3).toInt();
    return camera > 0 && shown > 0;
  })) << rates->text().toStdString();
  // The camera captures 60 times a second (frames arrive in bursts, so a
  // second may hold a few more), and the display shows only frames that
  // arrived (one a step at most, as the step ends: one may fall just
  // inside the second while its frame fell just outside).
  EXPECT_LE(camera + missing, 70);
  EXPECT_LE(shown, camera + 1);
  EXPECT_TRUE(rates->isVisible());
}

TEST_F(LiveInstrumentsTest, StatusBarCountsLostCaptures) {
  plug("SIM0002");
  startOn(kMono);
  QLabel* rates = statusLabel("rates_label");
  ASSERT_TRUE(rates);
  // A main thread held up for a second and a half: the camera's frames
  // queue for it meanwhile, and those beyond the queue's half second are
  // lost (a longer hold on a slow machine only loses more).
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const QRegularExpression form("^Camera \\d+ fps  Shown \\d+ fps  Missing (\\d+)$");
  EXPECT_TRUE(pumpUntil([&] {
    const QRegularExpressionMatch m = form.match(rates->text());
    return m.hasMatch() && m.captured(1).toInt() >= 20;
  })) << rates->text().toStdString();
}

TEST_F(LiveInstrumentsTest, ProbeNamesTheSensorPixelUnderThePointer) {
  // Without blending the five pictures lie edge to edge, uncropped: mosaic
  // column X is column X mod 752 of sensor X / 752 + 1.
  QSettings().setValue("pano_blending_enabled", false);
  plug("SIM0002");
  startOn(kMono);
  QLabel* probe = statusLabel("probe_label");
  ASSERT_TRUE(probe);
  int view = 0;
  auto navigator = canvas()->navigator(&view);
  ASSERT_TRUE(navigator);
  ASSERT_TRUE(pumpUntil([&] { return screen_->shownFrames().value().image.width() == 5 * kSensorWidth; }));

  struct Case {
    const char* what;
    SceneWindow window;
    double up;  // share of the view's height above the middle
  };
  for (const Case& c : {Case{"whole picture", SceneWindow{}, 0}, Case{"zoomed", SceneWindow{0.4, 0.45, 0.5, 0.55}, 0},
                        Case{"zoomed, above the middle", SceneWindow{0.4, 0.45, 0.5, 0.55}, 0.25}}) {
    SCOPED_TRACE(c.what);
    navigator->setWindow(c.window);
    ASSERT_TRUE(pumpUntil([&] { return navigator->displayedWindow() == c.window; }));
    const PixelRect r = canvas()->viewRect(view);
    // 45 % across, at or above the middle row.
    const int px = r.x1 + int(0.45 * r.width());
    const int py = r.y1 + int((0.5 - c.up) * r.height());
    const double side = c.window.x1 - c.window.x0;
    const double sx = c.window.x0 + (px - r.x1) / double(r.width()) * side;
    const double sy = c.window.y0 + (py - r.y1) / double(r.height()) * side;
    // The picture is drawn full width with square pixels, centred: a scene
    // unit across is 3760 mosaic columns, one down is h / w x 3760 rows.
    const int x = int(sx * 5 * kSensorWidth);
    const int y = int(std::floor(240 + (sy - 0.5) * 5 * kSensorWidth * r.height() / r.width()));
    sendMouseMove(canvas(), QPoint(px, py));
    // The same moment's frame: no event is handled in between.
    Image shown = screen_->shownFrames().value().image;
    const int raw = shown.plane(0)[y * shown.stride(0) + x];
    EXPECT_EQ(probe->text().toStdString(), "S" + std::to_string(x / kSensorWidth + 1) + " (" +
                                               std::to_string(x % kSensorWidth) + ", " + std::to_string(y) +
                                               ") raw " + std::to_string(raw));
  }
  // Off the picture (above it) the probe says nothing.
  navigator->setWindow(SceneWindow{});
  ASSERT_TRUE(pumpUntil([&] { return navigator->displayedWindow() == SceneWindow{}; }));
  sendMouseMove(canvas(), QPoint(canvas()->viewRect(view).x1 + 5, canvas()->viewRect(view).y1 + 1));
  EXPECT_TRUE(probe->text().isEmpty()) << probe->text().toStdString();
}

TEST_F(LiveInstrumentsTest, ProbeOfAColourCameraAddsTheColour) {
  plug("SIM0001");
  startOn(kColour);
  QLabel* probe = statusLabel("probe_label");
  ASSERT_TRUE(probe);
  const QPoint centre(canvas()->width() / 2, canvas()->height() / 2);
  sendMouseMove(canvas(), centre);
  EXPECT_TRUE(QRegularExpression("^S\\d \\(\\d+, \\d+\\) raw \\d+ RGB \\d+ \\d+ \\d+$").match(probe->text()).hasMatch())
      << probe->text().toStdString();
}

TEST_F(LiveInstrumentsTest, SnapshotSavesTheFrameOnScreen) {
  plug("SIM0001");
  startOn(kColour);
  auto* button = child<QPushButton>("snapshot_button");
  ASSERT_TRUE(button);
  EXPECT_EQ(button->shortcut(), QKeySequence("Ctrl+Shift+S"));
  EXPECT_FALSE(button->icon().isNull());
  QLabel* status = statusLabel("snapshot_label");
  ASSERT_TRUE(status);

  button->click();
  const Image onScreen = screen_->shownFrames().value().image;  // the frame the click saw
  ASSERT_TRUE(pumpUntil([&] { return status->text().startsWith("Snapshot"); }));
  ASSERT_TRUE(pumpUntil([&] { return !status->text().startsWith("Saving"); }));
  const QString text = status->text();
  ASSERT_TRUE(text.startsWith("Snapshot saved: ")) << text.toStdString();
  const QStringList files = text.mid(int(strlen("Snapshot saved: "))).split(", ");
  ASSERT_EQ(files.size(), 2) << text.toStdString();
  const QString dir = QString::fromStdString(snapshotsDir());
  EXPECT_TRUE(files[0].startsWith(dir + "/SIM0001_") && files[0].endsWith("_raw.png")) << files[0].toStdString();
  EXPECT_TRUE(files[1].endsWith("_colour.png")) << files[1].toStdString();

  cv::Mat raw = cv::imread(files[0].toStdString(), cv::IMREAD_UNCHANGED);
  ASSERT_EQ(raw.type(), CV_8UC1);
  EXPECT_EQ(std::vector<std::uint8_t>(raw.datastart, raw.dataend), packedPixels(onScreen)) << "byte for byte";
  cv::Mat colour = cv::imread(files[1].toStdString(), cv::IMREAD_UNCHANGED);
  ASSERT_EQ(colour.type(), CV_8UC3);
  EXPECT_EQ(colour.cols, onScreen.width());
  EXPECT_EQ(colour.rows, onScreen.height());
}

TEST_F(LiveInstrumentsTest, AFailedSnapshotSaysSoAndSavesNothing) {
  plug("SIM0002");
  startOn(kMono);
  // Where the snapshots folder should be stands a file.
  const std::string dir = snapshotsDir();
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.substr(0, dir.rfind('/')))));
  std::ofstream(dir) << "not a folder";
  QLabel* status = statusLabel("snapshot_label");
  ASSERT_TRUE(status);
  child<QPushButton>("snapshot_button")->click();
  ASSERT_TRUE(pumpUntil([&] { return status->text().startsWith("Snapshot not saved: "); }))
      << status->text().toStdString();
  EXPECT_TRUE(filesBelow(dir.substr(0, dir.rfind('/'))) == std::vector<std::string>{"Snapshots"});
}

TEST_F(LiveInstrumentsTest, ViewMenuChangesTheZoomShown) {
  plug("SIM0002");
  startOn(kMono);
  QLabel* zoom = statusLabel("zoom_label");
  ASSERT_TRUE(zoom);
  QAction* fit = menuEntry("&View", "&Fit");
  QAction* oneToOne = menuEntry("&View", "&1:1");
  QAction* full = menuEntry("&View", "F&ull Screen");
  ASSERT_TRUE(fit && oneToOne && full);
  EXPECT_EQ(full->shortcut(), QKeySequence("F11"));

  oneToOne->trigger();
  EXPECT_TRUE(pumpUntil([&] { return zoom->text() == "Zoom 100%"; })) << zoom->text().toStdString();
  fit->trigger();
  int view = 0;
  canvas()->navigator(&view);
  int width = 0, height = 0;
  ASSERT_TRUE(canvas()->pictureSize(view, width, height));
  const QString fitted = QStringLiteral("Zoom %1%").arg(std::round(100.0 * canvas()->viewRect(view).width() / width));
  EXPECT_TRUE(pumpUntil([&] { return zoom->text() == fitted; })) << zoom->text().toStdString();

  full->trigger();
  EXPECT_TRUE(window_->isFullScreen());
  full->trigger();
  EXPECT_FALSE(window_->isFullScreen());
}

}  // namespace
