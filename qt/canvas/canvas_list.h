#pragma once
// The process-wide list of live canvases and the GL hooks built on it.
// Internal to the canvas folder.

#include <vector>

class Canvas3D;

std::vector<Canvas3D*>& canvasList();
// Installs the hooks once: acquire makes the given thread context current,
// or with none the most recently painted canvas; thread contexts share with
// that canvas's context and draw to an offscreen surface.
void installCanvasGLHooks();
