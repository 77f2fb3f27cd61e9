#pragma once
// The "View" menu: Fit, 1:1 and Full Screen (F11) for the picture of the
// screen on display, and that picture's zoom in the status bar. Main thread.

class Canvas3D;
class QMainWindow;

inline constexpr const char kViewMenu[] = "&View";
inline constexpr int kViewMenuOrder = 300;  // after Recording, before Help

// The canvas of the screen on display, null when it has none.
Canvas3D* currentCanvas();
// Shows the whole picture.
void fitPicture(Canvas3D* canvas);
// One picture pixel to one screen pixel, about the centre of the view.
void pictureOneToOne(Canvas3D* canvas);
// The zoom of the canvas's picture in percent, 0 when it shows none.
double pictureZoom(Canvas3D* canvas);
// Full screen and back.
void toggleFullScreen(QMainWindow* window);
