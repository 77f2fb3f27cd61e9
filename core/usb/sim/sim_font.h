#pragma once
// A 5 x 7 dot font for the simulated scene: seven rows a glyph, bit 4 the
// leftmost dot.

#include <cstdint>

const std::uint8_t* simGlyph(char c);
