/*
 * Takes one pending control failure for a matching request, using a compare-exchange loop so
 * concurrent transfers never consume more failures than were set.
 */
#include "core/usb/sim/sim_faults.h"

bool SimFaults::takeControlFailure(std::uint8_t request) {
  int filter = failControlRequest.load();
  if (filter != 0 && filter != request) return false;
  int left = failControlTransfers.load();
  while (left > 0) {
    // On a lost race `left` is reloaded with the current count, so the loop ends once another
    // thread has taken the last failure.
    if (failControlTransfers.compare_exchange_weak(left, left - 1)) return true;
  }
  return false;
}
