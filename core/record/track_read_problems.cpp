#include "core/record/track_read_problems.h"

#include "core/record/record_ops.h"

namespace {

// Rows of other tracks: every reader looks rows up by its own track's UID,
// so these are read by nobody.
const char kForeignRowsSql[] = "select count(*) from data where track_uid is not ?;";

}  // namespace

std::vector<std::string> trackReadProblems(TrackFile& file) {
  std::vector<std::string> problems;
  if (!file.connected()) return {"cannot be opened"};
  const RecordTrackInfo& info = file.info();
  if (!RecordOpsFactory::lookup(kRawFormat, info.data_type))
    problems.push_back("unknown data type \"" + info.data_type + "\": no reader for its frames");
  Statement s(file.connection()->handle(), kForeignRowsSql);
  s.bindBlob(info.track_uid.bytes().data(), 16).execute();
  const std::int64_t foreign = s.next() ? s.int64At(0) : 0;
  if (foreign > 0)
    problems.push_back(std::to_string(foreign) + " frame rows carry another track's UID: no reader of this track reads them");
  return problems;
}
