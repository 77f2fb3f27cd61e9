#pragma once
// The pixel work of the stitch, row by row: block copies of what only one
// picture covers, then the 17-bit cross-fade of every overlap.

#include <cstdint>

#include "core/pano/stitch_layout.h"

// Writes the cropped panorama of `layout` (bottom - top rows, right - left
// columns) from the picture at `in` into `out`. Worker thread; touches only
// the two buffers.
void stitchRows(const StitchLayout& layout, const std::uint8_t* in, std::int32_t inStride, std::uint8_t* out,
                std::int32_t outStride, int bytesPerPixel);
