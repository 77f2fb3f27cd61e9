/*
 * Converts between the MT9V022's register codes and operator units, and formats and parses their
 * texts. Exposure goes through the fixed row time, and gain through 16 codes per unit factor and
 * 20·log10 for dB. Parsing strips one unit suffix and requires strtod to consume the rest. Results
 * are rounded through nearest, which clamps to half the int range before lround.
 */
#include "core/camera/sensor_units.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>

namespace sensor_units {

namespace {

// A number with optional units around it; nullopt when anything else is left.
std::optional<double> number(std::string text, std::initializer_list<const char*> units) {
  auto trim = [](std::string& s) {
    s.erase(0, s.find_first_not_of(" \t"));
    s.erase(s.find_last_not_of(" \t") + 1);
  };
  trim(text);
  for (const char* unit : units) {
    const std::string u = unit;
    // Only a suffix strictly shorter than the text is removed, so "ms" alone stays and then fails
    // in strtod, while " 15 ms " becomes "15".
    if (text.size() > u.size() && text.compare(text.size() - u.size(), u.size(), u) == 0) {
      text.erase(text.size() - u.size());
      break;
    }
  }
  trim(text);
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Rounds to int without overflow.
int nearest(double v) {
  return int(std::lround(std::clamp(v, double(std::numeric_limits<int>::min() / 2),
                                    double(std::numeric_limits<int>::max() / 2))));
}

constexpr const char kTimes[] = "\xC3\x97";  // ×, UTF-8

}  // namespace

// 480 rows give 480 · 846 · 1000 / 26.66e6 ≈ 15.232 ms, and exposureRows(15.232) rounds back to
// 480.
double exposureMillis(int rows) { return rows * rowMillis(); }

int exposureRows(double millis) { return nearest(millis / rowMillis()); }

double gainTimes(int code) { return double(code) / kGainUnity; }

double gainDecibels(int code) { return 20.0 * std::log10(gainTimes(code)); }

int gainCodeFromDecibels(double decibels) {
  // For 6 dB, exact is 16 · 1.995 ≈ 31.92, so codes 31 (5.75 dB) and 32 (6.02 dB) compete and 32
  // wins. Inputs above 200 dB are capped first, and very negative ones fall to code 1.
  const double exact = kGainUnity * std::pow(10.0, std::min(decibels, 200.0) / 20.0);
  const int below = std::max(1, nearest(std::floor(exact)));
  const int above = below + 1;
  return std::abs(gainDecibels(above) - decibels) < std::abs(gainDecibels(below) - decibels) ? above : below;
}

int gainCodeFromTimes(double times) { return std::max(1, nearest(times * kGainUnity)); }

std::string exposureText(int rows) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f ms", exposureMillis(rows));
  return text;
}

std::string gainText(int code) {
  // log10 of a code below 1 is not finite, so such codes show "-".
  if (code < 1) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f dB", gainDecibels(code));
  return text;
}

std::string gainTimesText(int code) {
  char text[64];
  std::snprintf(text, sizeof text, "%s%.2f", kTimes, gainTimes(code));
  return text;
}

std::optional<int> parseExposure(const std::string& text) {
  const std::optional<double> ms = number(text, {"ms"});
  if (!ms) return std::nullopt;
  return exposureRows(*ms);
}

std::optional<int> parseGain(const std::string& typed) {
  std::string text = typed;
  text.erase(0, text.find_first_not_of(" \t"));
  // A factor: "2x", "2×", "x2" or "×2"; anything else is dB.
  for (const char* mark : {"x", "X", kTimes}) {
    const std::string m = mark;
    // A leading mark moves to the end, so "x2" reads like "2x" and "X2" like "2X".
    if (text.compare(0, m.size(), m) == 0) text = text.substr(m.size()) + m;
  }
  // dB is tried first: "2x" fails it because strtod stops at the x, then parses as factor 2,
  // giving code 32.
  if (const std::optional<double> db = number(text, {"dB", "db"})) return gainCodeFromDecibels(*db);
  const std::optional<double> factor = number(text, {"x", "X", kTimes});
  if (!factor || *factor <= 0) return std::nullopt;
  return gainCodeFromTimes(*factor);
}

}  // namespace sensor_units
