/*
 * Keeps its sorted keys between calls and either rebuilds them or merges in only the new takes.
 * update merges when the view reports additions, the mode and rebuild count are unchanged, and the
 * counts add up to the map's size; otherwise it sorts the whole map again. Either way it then
 * records the view's rebuild count and how many additions it has consumed, and copies the take IDs
 * out as rows.
 */
#include "qt/record/take_order.h"

#include <algorithm>
#include <cctype>

namespace {

std::string lowerCase(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

}  // namespace

TakeOrder::Key TakeOrder::keyOf(const UID& take, const RecordTrackInfo& info) const {
  return {info.created, take, mode_ == ByName ? lowerCase(info.take_name) : std::string()};
}

// The identity settles what the mode leaves equal, so the order is stable.
bool TakeOrder::before(const Key& a, const Key& b) const {
  if (mode_ == ByName && a.name != b.name) return a.name < b.name;
  if (a.created != b.created) return a.created > b.created;
  return a.take < b.take;
}

const std::vector<UID>& TakeOrder::update(const TakeMap& takes, int mode, const TakesViewChanges* changes) {
  auto less = [this](const Key& a, const Key& b) { return before(a, b); };
  // Example: keys_ holds 100 takes, seen_ is 100, the view now lists 130 added and the map has
  // 130. Since 100 + 130 - 100 = 130, only 30 keys are sorted and merged.
  const bool onlyAdded = changes && changes->added && mode == mode_ && changes->rebuilds == rebuilds_ &&
                         seen_ <= changes->added->size() && keys_.size() + changes->added->size() - seen_ == takes.size();
  if (onlyAdded) {
    std::vector<Key> added;
    for (std::size_t i = seen_; i < changes->added->size(); ++i) {
      const UID& take = (*changes->added)[i];
      auto it = takes.find(take);
      if (it != takes.end()) added.push_back(keyOf(take, it->second));
    }
    std::sort(added.begin(), added.end(), less);
    // Merged from the back, in place: no second list of every take.
    std::size_t i = keys_.size(), j = added.size(), k = i + j;
    keys_.resize(k);
    // Once the added keys run out, the old keys still in front of position i are already in place.
    while (j > 0) {
      if (i > 0 && less(added[j - 1], keys_[i - 1])) keys_[--k] = std::move(keys_[--i]);
      else keys_[--k] = std::move(added[--j]);
    }
  } else {
    mode_ = mode;
    keys_.clear();
    keys_.reserve(takes.size());
    for (const auto& t : takes) keys_.push_back(keyOf(t.first, t.second));
    std::sort(keys_.begin(), keys_.end(), less);
  }
  if (changes && changes->added) {
    rebuilds_ = changes->rebuilds;
    seen_ = changes->added->size();
  }
  rows_.clear();
  rows_.reserve(keys_.size());
  for (const Key& k : keys_) rows_.push_back(k.take);
  return rows_;
}
