#include "core/color/cpu_color_proc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

// Samples read past each edge: the patterns reach two samples out.
constexpr int kPad = 2;

// Where sample i of a line of n samples is read from: mirrored repeat with
// period 2n, as the GPU's wrapping reads it (-1 reads 0, -2 reads 1, n reads
// n - 1; lines shorter than the reach fold back again).
int mirrored(int i, int n) {
  const int period = 2 * n;
  int m = i % period;
  if (m < 0) m += period;
  return m < n ? m : period - 1 - m;
}

// The patterns of one row at every site, in sixteenths of a level: the
// shader's patterns (value x 8, with halves) times 2. Rows r0..r4 run from
// two above the row to two below and carry kPad mirrored samples on either
// side. Branch-free and over plain arrays, so the compiler vectorises it.
void rowPatterns(const std::uint8_t* __restrict r0, const std::uint8_t* __restrict r1,
                 const std::uint8_t* __restrict r2, const std::uint8_t* __restrict r3,
                 const std::uint8_t* __restrict r4, int width, std::int16_t* __restrict cross,
                 std::int16_t* __restrict checker, std::int16_t* __restrict theta, std::int16_t* __restrict phi) {
  for (int x = 0; x < width; ++x) {
    const int C = r2[x];
    const int A = r0[x] + r4[x];
    const int B = r1[x] + r3[x];
    const int D = r1[x - 1] + r1[x + 1] + r3[x - 1] + r3[x + 1];
    const int E = r2[x - 2] + r2[x + 2];
    const int F = r2[x - 1] + r2[x + 1];
    cross[x] = std::int16_t(8 * C + 4 * B + 4 * F - 2 * A - 2 * E);
    checker[x] = std::int16_t(12 * C + 4 * D - 3 * A - 3 * E);
    theta[x] = std::int16_t(10 * C + 8 * F - 2 * D - 2 * E + A);
    phi[x] = std::int16_t(10 * C + 8 * B - 2 * D - 2 * A + E);
  }
}

}  // namespace

void CPUColorProc::buildTables(const ColorParams& p) {
  // The parameters in single precision, as the shader receives them.
  const double black = fromThousandths(p.blackLevel1k);
  const double gamma = fromThousandths(p.gamma1k);
  const double brightness = fromThousandths(p.brightness1k);
  const double balance[3] = {fromThousandths(p.red1k), fromThousandths(p.green1k), fromThousandths(p.blue1k)};
  const double gammas = float(std::pow(256.0, gamma - 1.0));
  for (int c = 0; c < 3; ++c) {
    std::vector<std::uint8_t>& table = tables_[std::size_t(c)];
    table.resize(std::size_t(kMaxSixteenths - kMinSixteenths + 1));
    for (int k = kMinSixteenths; k <= kMaxSixteenths; ++k) {
      double v = std::max(double(k) / (16.0 * 255.0) - black, 0.0);
      // x ^ 0 is 1, also at x = 0, as in the shader.
      v = gamma > 0 ? gammas * std::pow(v, gamma) : gammas;
      v = v * brightness * balance[c];
      // The RGB24 target clamps to [0, 1] and stores the nearest level.
      if (!(v > 0)) v = 0;
      table[std::size_t(k - kMinSixteenths)] = std::uint8_t(std::lround(std::min(v, 1.0) * 255.0));
    }
  }
  tablesFor_ = p;
  haveTables_ = true;
}

Image CPUColorProc::process(Image mosaic, const ColorParams& params, int firstRedX, int firstRedY) {
  if (mosaic.empty()) return Image();
  if (mosaic.format() != GRAY8) throw std::invalid_argument("the colour stage takes GRAY8 mosaics");
  if (!haveTables_ || tablesFor_ != params) buildTables(params);
  const int w = mosaic.width(), h = mosaic.height();
  Image out = Image::create(RGB24, w, h, mosaic.regions());
  if (w <= 0 || h <= 0) return out;

  // The mosaic with its mirrored border, so the loop below never tests an edge.
  const int pw = w + 2 * kPad;
  padded_.resize(std::size_t(pw) * std::size_t(h + 2 * kPad));
  const std::uint8_t* src = mosaic.plane(0);
  const std::size_t srcStride = std::size_t(mosaic.stride(0));
  for (int py = 0; py < h + 2 * kPad; ++py) {
    const std::uint8_t* row = src + std::size_t(mirrored(py - kPad, h)) * srcStride;
    std::uint8_t* dst = padded_.data() + std::size_t(py) * std::size_t(pw);
    std::memcpy(dst + kPad, row, std::size_t(w));
    for (int i = 1; i <= kPad; ++i) {
      dst[kPad - i] = row[mirrored(-i, w)];
      dst[kPad + w - 1 + i] = row[mirrored(w - 1 + i, w)];
    }
  }

  const std::uint8_t* red = tables_[0].data() - kMinSixteenths;
  const std::uint8_t* green = tables_[1].data() - kMinSixteenths;
  const std::uint8_t* blue = tables_[2].data() - kMinSixteenths;
  patterns_.resize(std::size_t(w) * 4);
  std::int16_t* cross = patterns_.data();
  std::int16_t* checker = cross + w;
  std::int16_t* theta = checker + w;
  std::int16_t* phi = theta + w;
  std::uint8_t* outPlane = out.plane(0);
  const std::size_t outStride = std::size_t(out.stride(0));
  // Columns whose site parity (position plus the Bayer phase, mod 2, as the
  // shader finds it) is even, and those where it is odd.
  const int evenFrom = firstRedX & 1, oddFrom = 1 - evenFrom;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* rows[5];
    for (int k = 0; k < 5; ++k) rows[k] = padded_.data() + std::size_t(y + k) * std::size_t(pw) + kPad;
    rowPatterns(rows[0], rows[1], rows[2], rows[3], rows[4], w, cross, checker, theta, phi);
    const std::uint8_t* centre = rows[2];
    std::uint8_t* o = outPlane + std::size_t(y) * outStride;
    if (((y + firstRedY) & 1) == 0) {
      for (int x = evenFrom; x < w; x += 2) {  // red
        o[3 * x] = red[16 * centre[x]];
        o[3 * x + 1] = green[cross[x]];
        o[3 * x + 2] = blue[checker[x]];
      }
      for (int x = oddFrom; x < w; x += 2) {  // green in a red row
        o[3 * x] = red[theta[x]];
        o[3 * x + 1] = green[16 * centre[x]];
        o[3 * x + 2] = blue[phi[x]];
      }
    } else {
      for (int x = evenFrom; x < w; x += 2) {  // green in a blue row
        o[3 * x] = red[phi[x]];
        o[3 * x + 1] = green[16 * centre[x]];
        o[3 * x + 2] = blue[theta[x]];
      }
      for (int x = oddFrom; x < w; x += 2) {  // blue
        o[3 * x] = red[checker[x]];
        o[3 * x + 1] = green[cross[x]];
        o[3 * x + 2] = blue[16 * centre[x]];
      }
    }
  }
  return out;
}
