#include "core/record/record_ops.h"

#include <stdexcept>
#include <utility>

#include "core/image/factory_registry.h"

namespace {

using OpsKey = std::pair<std::string, std::string>;

FactoryRegistry_<OpsKey, RecordOpsFactory>& registry() {
  static FactoryRegistry_<OpsKey, RecordOpsFactory> r;
  return r;
}

[[noreturn]] void wrongFrameType() { throw std::logic_error("record ops: frame of another type than the track's"); }

}  // namespace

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

template class RecordOpsFor<ImageFrame>;
template class RecordOpsFor<AuxFrame>;
template class RecordOpsFor<MarkerFrame>;

RecordOpsFactory::RecordOpsFactory(std::string format, std::string dataType)
    : format_(std::move(format)), dataType_(std::move(dataType)) {
  registry().add({format_, dataType_}, this);
}

RecordOpsFactory::~RecordOpsFactory() { registry().remove({format_, dataType_}, this); }

std::unique_ptr<RecordOps> RecordOpsFactory::lookup(const std::string& format, const std::string& dataType) {
  return registry().create({format, dataType});
}
