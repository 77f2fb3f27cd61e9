#pragma once
// The order of the recording list: newest first (creation time, then
// identity), or by name regardless of case (then as by date). Kept between
// updates: while the takes view only adds takes, the ones it added are
// sorted alone and merged into the last order, so a list of thousands of
// takes that fills in batches costs each batch its own size, not the
// list's. Main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "core/record/track_views.h"

class TakeOrder {
 public:
  enum Mode { ByDate = 0, ByName = 1 };

  // The takes of `takes` in `mode`'s order. `changes`, when the map comes
  // from a takes view, says which takes are new since the last call.
  const std::vector<UID>& update(const TakeMap& takes, int mode, const TakesViewChanges* changes = nullptr);

 private:
  struct Key {
    std::int64_t created = 0;
    UID take;
    std::string name;  // lowered; by name only
  };
  Key keyOf(const UID& take, const RecordTrackInfo& info) const;
  bool before(const Key& a, const Key& b) const;

  int mode_ = -1;
  std::uint64_t rebuilds_ = 0;
  std::size_t seen_ = 0;  // the view's added takes already in keys_
  std::vector<Key> keys_;
  std::vector<UID> rows_;
};
