/*
 * Slides a one-second window over delivery and display times; each delivery also records the count
 * gaps_.add returns, which lastSecond sums as missing captures.
 */
#include "core/image/live_rates.h"

void LiveRates::delivered(const ImageFrame& frame, std::uint64_t micros) {
  delivered_.emplace_back(micros, gaps_.add(frame));
  forget(micros);
}

void LiveRates::displayed(std::uint64_t micros) {
  displayed_.push_back(micros);
  forget(micros);
}

void LiveRates::forget(std::uint64_t micros) {
  // At 1,500,000, events at 500,000 or earlier drop; the check keeps the first second from
  // wrapping below zero.
  const std::uint64_t oldest = micros > kWindowMicros ? micros - kWindowMicros : 0;
  while (!delivered_.empty() && delivered_.front().first <= oldest) delivered_.pop_front();
  while (!displayed_.empty() && displayed_.front() <= oldest) displayed_.pop_front();
}

LiveRateFigures LiveRates::lastSecond(std::uint64_t micros) {
  forget(micros);
  LiveRateFigures f;
  f.delivered = int(delivered_.size());
  f.displayed = int(displayed_.size());
  for (const auto& d : delivered_) f.missing += d.second;
  return f;
}
