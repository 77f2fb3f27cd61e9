/*
 * Keeps a process-wide map from (format, data type) to factory; each factory adds itself on
 * construction and removes itself on destruction, and lookup and formatsFor read that map.
 */
#include "core/record/record_ops.h"

#include <stdexcept>
#include <utility>

#include <map>

namespace {

// Filled by static factories before any thread starts, read afterwards.
std::map<std::pair<std::string, std::string>, RecordOpsFactory*>& registry() {
  static std::map<std::pair<std::string, std::string>, RecordOpsFactory*> r;
  return r;
}

[[noreturn]] void wrongFrameType() { throw std::logic_error("record ops: frame of another type than the track's"); }

}  // namespace

// Default bodies all throw, so each ops class overrides only its own frame type's methods.
template <class Frame>
void RecordOpsFor<Frame>::write(std::int64_t, const Frame&) {
  wrongFrameType();
}
template <class Frame>
bool RecordOpsFor<Frame>::readAtOrEarlier(const Frame&, Frame&) {
  wrongFrameType();
}
template <class Frame>
bool RecordOpsFor<Frame>::readAt(const Frame&, Frame&) {
  wrongFrameType();
}

// Explicit instantiations for the three frame types RecordOps derives from.
template class RecordOpsFor<ImageFrame>;
template class RecordOpsFor<AuxFrame>;
template class RecordOpsFor<MarkerFrame>;

RecordOpsFactory::RecordOpsFactory(std::string format, std::string dataType)
    : format_(std::move(format)), dataType_(std::move(dataType)) {
  // A second factory for the same pair replaces the first.
  registry()[{format_, dataType_}] = this;
}

RecordOpsFactory::~RecordOpsFactory() {
  auto it = registry().find({format_, dataType_});
  // Erased only while still mapped to this, so a replaced factory cannot remove its replacement.
  if (it != registry().end() && it->second == this) registry().erase(it);
}

std::unique_ptr<RecordOps> RecordOpsFactory::lookup(const std::string& format, const std::string& dataType) {
  auto it = registry().find({format, dataType});
  // Each call creates a new ops object; null when no factory matches.
  return it == registry().end() ? nullptr : it->second->create();
}

std::vector<std::string> RecordOpsFactory::formatsFor(const std::string& dataType) {
  std::vector<std::string> formats;
  for (const auto& entry : registry())
    if (entry.first.second == dataType) formats.push_back(entry.first.first);
  return formats;  // ordered by format, one entry per format
}
