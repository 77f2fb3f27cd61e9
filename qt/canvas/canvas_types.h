#pragma once
// Small value types of the canvases: rectangles, windows, touch points and
// the input codes handed to delegates.

#include <vector>

// A rectangle in fractions of the widget: (0, 0, 1, 1) is the whole widget.
struct CanvasRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const CanvasRect& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
  bool operator!=(const CanvasRect& o) const { return !(*this == o); }
};

// Pixels of the widget, both corners inclusive; (0, 0, -1, -1) is empty.
struct PixelRect {
  int x1 = 0;
  int y1 = 0;
  int x2 = -1;
  int y2 = -1;
  int width() const { return x2 - x1 + 1; }
  int height() const { return y2 - y1 + 1; }
  bool operator==(const PixelRect& o) const { return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2; }
  bool operator!=(const PixelRect& o) const { return !(*this == o); }
};

// The visible part of a view's content, in scene units where the content is
// the unit square (origin top-left).
struct SceneWindow {
  double x0 = 0;
  double y0 = 0;
  double x1 = 1;
  double y1 = 1;
  bool operator==(const SceneWindow& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
  bool operator!=(const SceneWindow& o) const { return !(*this == o); }
};

// One finger: its touch id and widget position.
struct TouchPoint {
  int id = 0;
  float x = 0;
  float y = 0;
};
using TouchPoints = std::vector<TouchPoint>;

// Mouse event codes handed to delegates.
enum CanvasMouseCode {
  kMouseMove = 1,
  kMouseLeftPress = 2,
  kMouseMiddlePress = 3,
  kMouseRightPress = 4,
  kMouseLeftDoubleClick = 5,
  kMouseMiddleDoubleClick = 6,
  kMouseRightDoubleClick = 7,
  kMouseLeftRelease = 8,
  kMouseMiddleRelease = 9,
  kMouseRightRelease = 10,
};

// Modifier code bits: Ctrl 1, Alt 2, Shift 4.
enum CanvasModifier { kModCtrl = 1, kModAlt = 2, kModShift = 4 };
