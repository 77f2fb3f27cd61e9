// The record operations of the three frame types, registered at load time.
#include "core/record/generic_record_ops.h"

namespace {
RecordOpsFactory_<AuxRecordOps> auxOps;
RecordOpsFactory_<ImageRecordOps> imageOps;
RecordOpsFactory_<MarkerRecordOps> markerOps;
}  // namespace
