#include "core/pano/stitch_rows.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr std::uint32_t kUnit = 1u << 17;  // weight 1.0 in 17-bit fixed point

// Column c of the fade takes b with weight c x step and a with the rest; each
// product is shifted on its own, so the sum never exceeds 255.
template <int B>
inline __attribute__((always_inline)) void crossFadeRow(const std::uint8_t* __restrict a,
                                                        const std::uint8_t* __restrict b,
                                                        std::uint8_t* __restrict out, std::int32_t columns,
                                                        std::uint32_t step) {
  for (std::int32_t c = 0; c < columns; ++c) {
    const std::uint32_t wb = std::uint32_t(c) * step;
    const std::uint32_t wa = kUnit - wb;
    for (int k = 0; k < B; ++k) {
      const std::ptrdiff_t at = std::ptrdiff_t(c) * B + k;
      out[at] = std::uint8_t(((b[at] * wb) >> 17) + ((a[at] * wa) >> 17));
    }
  }
}

// The camera's own format gets builds for AVX2 and AVX-512 as well, since the
// baseline instruction set has no 32-bit vector multiply. The pick is made on
// first use rather than through an ifunc: resolvers run while libraries are
// relocated, before sanitizer run-times are ready.
using GrayFade = void (*)(const std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::int32_t, std::uint32_t);

void crossFadeGrayBase(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, std::int32_t columns,
                       std::uint32_t step) {
  crossFadeRow<1>(a, b, out, columns, step);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void crossFadeGrayAvx2(const std::uint8_t* a, const std::uint8_t* b,
                                                       std::uint8_t* out, std::int32_t columns, std::uint32_t step) {
  crossFadeRow<1>(a, b, out, columns, step);
}

__attribute__((target("arch=x86-64-v4"))) void crossFadeGrayV4(const std::uint8_t* a, const std::uint8_t* b,
                                                               std::uint8_t* out, std::int32_t columns,
                                                               std::uint32_t step) {
  crossFadeRow<1>(a, b, out, columns, step);
}
#endif

GrayFade pickGrayFade() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  // The AVX-512 part of x86-64-v4, feature by feature: not every compiler
  // knows the level's name here (clang 14 does not).
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl"))
    return crossFadeGrayV4;
  if (__builtin_cpu_supports("avx2")) return crossFadeGrayAvx2;
#endif
  return crossFadeGrayBase;
}

void crossFadeGrayRow(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, std::int32_t columns,
                      std::uint32_t step) {
  static const GrayFade fade = pickGrayFade();
  fade(a, b, out, columns, step);
}

void crossFadeRow(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, std::int32_t columns, int bpp) {
  const std::uint32_t step = kUnit / std::uint32_t(columns);
  switch (bpp) {
    case 3: crossFadeRow<3>(a, b, out, columns, step); break;
    case 4: crossFadeRow<4>(a, b, out, columns, step); break;
    default: crossFadeGrayRow(a, b, out, columns, step); break;
  }
}

// Row r of the panorama as region g holds it (the caller keeps r inside the crop).
const std::uint8_t* sourceRow(const std::uint8_t* in, std::int32_t inStride, const RegionPlacement& g, std::int32_t r,
                              int bpp) {
  return in + std::ptrdiff_t(g.src.y + r - g.dy) * inStride + std::ptrdiff_t(g.src.x) * bpp;
}

}  // namespace

// Inside the crop every picture covers every row, so each column's final
// value is either the one picture covering it or the last fade over it. A
// region therefore copies only its columns between the previous seam's strip
// and its own (overlaps are clamped so that each region reaches further right
// than the one before), and the seams fade afterwards, in order.
void stitchRows(const StitchLayout& layout, const std::uint8_t* in, std::int32_t inStride, std::uint8_t* out,
                std::int32_t outStride, int bpp) {
  const std::size_t n = layout.regions.size();
  const std::int32_t rows = layout.bottom - layout.top;
  for (std::int32_t row = 0; row < rows; ++row) {
    const std::int32_t r = layout.top + row;
    std::uint8_t* dst = out + std::ptrdiff_t(row) * outStride;

    std::int32_t from = 0;  // columns of this region the previous seam fades
    for (std::size_t i = 0; i < n; ++i) {
      const RegionPlacement& g = layout.regions[i];
      const std::int32_t to = g.src.width - g.overlap;
      if (to > from) {
        std::memcpy(dst + std::ptrdiff_t(g.dstX - layout.left + from) * bpp,
                    sourceRow(in, inStride, g, r, bpp) + std::ptrdiff_t(from) * bpp, std::size_t(to - from) * bpp);
      }
      from = g.overlap;
    }

    for (std::size_t i = 0; i + 1 < n; ++i) {
      const RegionPlacement& a = layout.regions[i];
      if (a.overlap == 0) continue;
      const RegionPlacement& b = layout.regions[i + 1];
      crossFadeRow(sourceRow(in, inStride, a, r, bpp) + std::ptrdiff_t(a.src.width - a.overlap) * bpp,
                   sourceRow(in, inStride, b, r, bpp), dst + std::ptrdiff_t(b.dstX - layout.left) * bpp, a.overlap,
                   bpp);
    }
  }
}
