// The live panorama screen in the program's window, against simulated
// colour and monochrome cameras.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSlider>

#include "core/camera/pano_blending_switch.h"
#include "core/usb/sim/sim_camera.h"
#include "qt/canvas/canvas3d.h"
#include "qt/record/recording_list_widget.h"
#include "qt/sensor_controls/device_properties_widget.h"
#include "tests/qt/screens/pano_screen_fixture.h"
#include "tests/support/qt_pump.h"

namespace {

// The device paths the simulated cameras appear under: SIM0001 is the colour camera and SIM0002
// the monochrome one, as the cases below use them.
const std::string kColour = "vexa5u3mt9v022:SIM0001";
const std::string kMono = "vexa5u3mt9v022:SIM0002";

// Needs no camera, because start() alone builds the window, so every check here is on the form as
// it first comes up.
TEST_F(PanoScreenTest, FormHasItsTitleTextsAndToolbar) {
  start();
  EXPECT_EQ(screen_->title(), "Panorama Display");
  EXPECT_EQ(window_->windowTitle(), "Ardix Lumaro - Panorama Display");
  EXPECT_TRUE(child<QPushButton>("back_button")->isHidden());
  EXPECT_TRUE(child<QLabel>("record_info_label")->isHidden()) << "the status line shows only while recording";
  // A multi-chord shortcut: the three chords are pressed one after another, and QKeySequence
  // compares them in this order.
  EXPECT_EQ(child<QPushButton>("bayer_ctrls_button")->shortcut(), QKeySequence("Ctrl+S, Ctrl+S, Ctrl+Shift+S"));
  for (const char* name : {"record_button", "recordlist_button", "bayer_ctrls_button", "controls_button"}) {
    auto* button = child<QPushButton>(name);
    EXPECT_TRUE(button->text().isEmpty()) << name;
    EXPECT_FALSE(button->icon().isNull()) << name << ": its icon is in the resources";
    EXPECT_EQ(button->iconSize(), QSize(32, 32)) << name;
  }
  EXPECT_GE(child<QComboBox>("device_list")->minimumWidth(), 220);
}

TEST_F(PanoScreenTest, WithoutACameraTheScreenSaysSoAndOffersNoControls) {
  start();
  auto* list = child<QComboBox>("device_list");
  // The list settles on one placeholder entry rather than staying empty; pumpUntil gives the
  // device scan time to finish.
  ASSERT_TRUE(pumpUntil([&] { return list->count() == 1 && list->itemText(0) == "No Devices Found"; }));
  auto* label = child<QLabel>("no_camera_label");
  EXPECT_TRUE(pumpUntil([&] { return label->isVisible(); }));
  EXPECT_EQ(label->text(), "No camera is connected.");
  EXPECT_EQ(label->parentWidget(), static_cast<QWidget*>(canvas())) << "laid over the canvas";
  EXPECT_FALSE(child<QPushButton>("record_button")->isEnabled());
  EXPECT_FALSE(child<QPushButton>("controls_button")->isEnabled());
  EXPECT_FALSE(child<QPushButton>("bayer_ctrls_button")->isEnabled());
  // lit is the share of lit pixels in the grab, so 0 means nothing at all is drawn on the canvas.
  EXPECT_EQ(pictureStats(grab()).lit, 0) << "the canvas shows nothing";

  // The recording list opens all the same, as a popup under its button.
  auto* listButton = child<QPushButton>("recordlist_button");
  ASSERT_TRUE(listButton->isEnabled());
  listButton->click();
  // The popup is a child of its button, which is why it is looked up below the button and not in
  // the window.
  auto* popup = listButton->findChild<RecordingListWidget*>();
  ASSERT_TRUE(popup);
  EXPECT_TRUE(popup->isVisible());
  EXPECT_TRUE(popup->windowFlags().testFlag(Qt::Popup));
  EXPECT_TRUE(pumpUntil([&] { return popup->findChild<QLabel*>("empty_label")->isVisible(); }));
  popup->close();
}

TEST_F(PanoScreenTest, EachCameraShowsItsLivePanorama) {
  plug("SIM0001");
  plug("SIM0002");
  start();
  struct Case {
    std::string path;
    bool colour;
  };
  // The monochrome camera after the colour one, so the Bayer button and the
  // picture have to follow a change of camera.
  for (const Case& c : {Case{kColour, true}, Case{kMono, false}, Case{kColour, true}}) {
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(choose(c.path));
    ASSERT_TRUE(waitForPicture(c.path));
    EXPECT_FALSE(child<QLabel>("no_camera_label")->isVisible());
    EXPECT_TRUE(child<QPushButton>("record_button")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("controls_button")->isEnabled());
    EXPECT_EQ(child<QPushButton>("bayer_ctrls_button")->isEnabled(), c.colour);

    const QImage first = grab();
    const PictureStats stats = pictureStats(first);
    // The floors of 0.1 lit and 0.01 coloured are shares of the grabbed picture's pixels, not
    // pixel counts.
    EXPECT_GT(stats.lit, 0.1) << "the panorama spans the canvas width as a band";
    if (c.colour)
      EXPECT_GT(stats.coloured, 0.01) << "demosaiced";
    else
      EXPECT_EQ(stats.coloured, 0) << "grey shown as grey";
    // The displayed frame's own format shows the colour camera's stream is demosaiced before
    // painting, while the monochrome stream stays GRAY8.
    EXPECT_EQ(screen_->displayFrames().value().image.format(), c.colour ? RGB24 : GRAY8);

    // Live: later frames change the picture.
    const int index = screen_->displayFrames().value().index;
    // Waiting for more than five frames past the one grabbed gives frames already on their way
    // time to reach the canvas before the second grab.
    ASSERT_TRUE(pumpUntil([&] { return screen_->displayFrames().value().index > index + 5; }));
    EXPECT_GT(changedPixels(first, grab()), 0);
  }
}

TEST_F(PanoScreenTest, AnUnpluggedCameraShowsAsGoneUntilItIsBack) {
  auto camera = plug("SIM0002");
  start();
  ASSERT_TRUE(choose(kMono));
  ASSERT_TRUE(waitForPicture(kMono));
  // Kept to tell the reopened stream from the old one once the camera is plugged back in.
  const UID before = screen_->displayFrames().value().stream_uid;

  camera->unplug();
  auto* label = child<QLabel>("no_camera_label");
  ASSERT_TRUE(pumpUntil([&] { return label->isVisible(); }));
  EXPECT_FALSE(child<QPushButton>("record_button")->isEnabled());
  EXPECT_FALSE(child<QPushButton>("controls_button")->isEnabled());
  // Polled, because the canvas may clear only some event-loop turns after the unplug; an immediate
  // grab could still show the last frame.
  EXPECT_TRUE(pumpUntil([&] { return pictureStats(grab()).lit == 0; })) << "no stale picture";

  camera->plug();
  EXPECT_TRUE(waitForPicture(kMono));
  // The camera came back as a new device, with a stream of its own.
  EXPECT_TRUE(pumpUntil([&] { return screen_->displayFrames().value().stream_uid != before; }, 10000))
      << "the camera is opened again";
  EXPECT_FALSE(label->isVisible());
}

TEST_F(PanoScreenTest, SensorControlsPopupDrivesTheCamera) {
  // Blending starts switched off by the stored setting.
  QSettings().setValue("pano_blending_enabled", false);
  auto camera = plug("SIM0001");
  start();
  // Checked before any camera is chosen: start() alone carries the stored setting into the
  // stream's switch.
  EXPECT_FALSE(panoBlendingSwitch().value()) << "the stored setting drives the stream's switch";
  ASSERT_TRUE(choose(kColour));
  ASSERT_TRUE(waitForPicture(kColour));
  // Without blending the five 752-pixel sensor pictures sit edge to edge, so the stitched width is
  // exactly 3760.
  EXPECT_EQ(screen_->stitchedFrames().value().image.width(), 5 * 752) << "side by side without blending";

  auto* button = child<QPushButton>("controls_button");
  ASSERT_TRUE(button->isEnabled());
  button->click();
  // Like the recording list, the controls popup is a child of the button that opened it.
  auto* popup = button->findChild<DevicePropertiesWidget*>();
  ASSERT_TRUE(popup);
  ASSERT_TRUE(popup->isVisible());
  auto* autoExposure = popup->findChild<QCheckBox*>("auto_exposure_checkbox");
  auto* exposure = popup->findChild<QSlider*>("exposure_slider");
  auto* blending = popup->findChild<QCheckBox*>("pano_blending_checkbox");
  ASSERT_TRUE(autoExposure && exposure && blending);

  // Bit 0 of register 0xAF on sensor 0, read straight from the simulated camera; the checkbox is
  // expected to mirror it.
  auto autoBit = [&] { return camera->sensorRegister(0, 0xAF) & 1; };
  // The box shows what the sensor reports.
  ASSERT_TRUE(pumpUntil([&] { return autoExposure->isChecked() == bool(autoBit()); }));
  // Brings the sensor to manual first, so the click below is known to switch auto on whatever
  // state the camera started in.
  if (autoExposure->isChecked()) {
    autoExposure->click();
    ASSERT_TRUE(pumpUntil([&] { return autoBit() == 0; }));
  }
  EXPECT_TRUE(exposure->isEnabled());

  autoExposure->click();  // tick "Auto"
  // The slider is disabled in the click's own handling, before any answer from the sensor arrives.
  EXPECT_FALSE(exposure->isEnabled()) << "at once";
  EXPECT_TRUE(pumpUntil([&] { return autoBit() == 1; }));
  // A refresh read queued before the click may still report the old state
  // once; the box settles on what the sensor now holds.
  EXPECT_TRUE(pumpUntil([&] { return autoExposure->isChecked() && !exposure->isEnabled(); }));

  // The blending switch: stored at once, and the stream stitches again.
  EXPECT_FALSE(blending->isChecked());
  blending->click();
  // Read back with no pumping: the setting is written during the click itself.
  EXPECT_TRUE(QSettings().value("pano_blending_enabled").toBool());
  // Any width under 3760 means the sensors overlap in the stitch again.
  EXPECT_TRUE(pumpUntil([&] { return screen_->stitchedFrames().value().image.width() < 5 * 752; }));
}

}  // namespace
