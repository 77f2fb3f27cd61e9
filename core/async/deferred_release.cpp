/*
 * Holds handles whose release waits for the next releaseDeferred.
 */
#include "core/async/deferred_release.h"

#include <utility>
#include <vector>

namespace {
std::vector<FutureHandle>& deferredReleases() {
  static auto* r = new std::vector<FutureHandle>;
  return *r;
}
}  // namespace

void deferRelease(FutureHandle handle) {
  if (handle) deferredReleases().push_back(std::move(handle));
}

void releaseDeferred() {
  while (!deferredReleases().empty()) {
    std::vector<FutureHandle> batch;
    // Each batch dies at loop end; handles deferred meanwhile refill the list for another round.
    batch.swap(deferredReleases());
  }
}
