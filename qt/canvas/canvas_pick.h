#pragma once
// The arithmetic of a view that shows one picture the way
// ComplexImageRenderImpl draws it (full width of the unit square, centred
// vertically, square texels) through a navigator's window: which picture
// pixel lies under a widget pixel, how large the picture is shown, and the
// window that shows it pixel for pixel. Pure functions.

#include "qt/canvas/canvas_types.h"

// The picture pixel (x, y) under widget position (px, py); false outside the
// picture or for an empty view or picture.
bool picturePixelAt(const PixelRect& viewport, const SceneWindow& window, int pictureWidth, int pictureHeight,
                    double px, double py, int& x, int& y);

// Screen pixels per picture pixel, in percent (0 for an empty view or picture).
double zoomPercent(const PixelRect& viewport, const SceneWindow& window, int pictureWidth);

// `window` resized about its centre so that one picture pixel covers one
// screen pixel (before the navigator's window rules).
SceneWindow oneToOneWindow(const PixelRect& viewport, const SceneWindow& window, int pictureWidth);
