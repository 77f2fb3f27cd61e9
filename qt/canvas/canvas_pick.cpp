/*
 * Pure arithmetic linking widget pixels, scene points and picture pixels for a view showing one
 * picture. A widget pixel becomes a fraction of the viewport, then a point in the navigator's
 * window. The renderer's vertical scale about y = 0.5 is then undone to reach the picture's unit
 * square. The zoom functions need only widths, since the picture spans the square's full width.
 */
#include "qt/canvas/canvas_pick.h"

#include <cmath>

#include "qt/canvas/complex_image_render.h"

bool picturePixelAt(const PixelRect& viewport, const SceneWindow& window, int pictureWidth, int pictureHeight,
                    double px, double py, int& x, int& y) {
  if (viewport.width() <= 0 || viewport.height() <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return false;
  // Widget pixel to scene point, as the navigator maps it.
  const double fx = (px - viewport.x1) / double(viewport.width());
  const double fy = (py - viewport.y1) / double(viewport.height());
  const double sx = window.x0 + fx * (window.x1 - window.x0);
  const double sy = window.y0 + fy * (window.y1 - window.y0);
  // The renderer scales the picture's unit square by s about y = 0.5.
  const double s =
      ComplexImageRenderImpl::verticalScale(pictureWidth, pictureHeight, viewport.width(), viewport.height());
  const double u = sx;
  // Example: a 400 x 100 picture in a 200 x 100 view has s = 0.5, so it covers scene y 0.25 to
  // 0.75; scene y 0.1 gives v = -0.3, outside.
  const double v = (sy - 0.5) / s + 0.5;
  if (u < 0 || u >= 1 || v < 0 || v >= 1) return false;
  x = int(std::floor(u * pictureWidth));
  y = int(std::floor(v * pictureHeight));
  return x >= 0 && x < pictureWidth && y >= 0 && y < pictureHeight;
}

double zoomPercent(const PixelRect& viewport, const SceneWindow& window, int pictureWidth) {
  const double side = window.x1 - window.x0;
  if (viewport.width() <= 0 || pictureWidth <= 0 || side <= 0) return 0;
  // Example: a 200-pixel view, window side 0.5 and a 400-pixel picture give 100 %.
  return 100.0 * viewport.width() / (side * pictureWidth);
}

SceneWindow oneToOneWindow(const PixelRect& viewport, const SceneWindow& window, int pictureWidth) {
  if (viewport.width() <= 0 || pictureWidth <= 0) return window;
  const double side = double(viewport.width()) / pictureWidth;
  const double cx = (window.x0 + window.x1) / 2;
  const double cy = (window.y0 + window.y1) / 2;
  return SceneWindow{cx - side / 2, cy - side / 2, cx + side / 2, cy + side / 2};
}
