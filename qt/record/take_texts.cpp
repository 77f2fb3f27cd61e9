/*
 * Words a take's length, its counts and the saved line for the recording UI.
 */
#include "qt/record/take_texts.h"

#include <cstdio>

std::string durationText(std::int64_t micros) {
  // Negative lengths count as 0. 3,723,000,000 micros is 3723 s, which reaches an hour and prints
  // "1:02:03".
  const std::int64_t s = micros < 0 ? 0 : micros / 1000000;
  char text[48];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02d:%02d", static_cast<long long>(s / 3600), int(s / 60 % 60), int(s % 60));
  else
    std::snprintf(text, sizeof text, "%d:%02d", int(s / 60), int(s % 60));
  return text;
}

std::string countText(std::int64_t n) {
  const bool negative = n < 0;
  // The magnitude is taken unsigned, so even the smallest int64, which has no positive int64,
  // prints correctly.
  std::string digits = std::to_string(negative ? 0 - std::uint64_t(n) : std::uint64_t(n));
  // Commas go in from the right every three digits: "18720" gets one before index 2, giving
  // "18,720".
  for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(std::size_t(at), ",");
  return negative ? "-" + digits : digits;
}

std::string takeSavedText(const std::string& name, std::int64_t micros, const RecordStats& stats) {
  std::string text = "Take '" + name + "' saved: " + durationText(micros) + ", " + countText(stats.frames) +
                     " frames, " + countText(stats.missing) + " missing";
  if (stats.drops > 0) text += ", " + countText(stats.drops) + " dropped";
  return text;
}
