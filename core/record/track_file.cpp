#include "core/record/track_file.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "core/async/main_thread.h"
#include "core/record/aux_file.h"
#include "core/record/file_system.h"
#include "core/record/record_log.h"
#include "core/record/recordings_dir.h"
#include "core/record/track_database_finish.h"
#include "core/record/track_info_columns.h"
#include "core/record/track_paths.h"

namespace {

// Every open TrackFile; deliberately never destroyed, so that completions
// released during process exit still find it.
std::vector<TrackFile*>& openFiles() {
  static auto* files = new std::vector<TrackFile*>;
  return *files;
}

std::function<void(const std::string&)>& createdHook() {
  static auto* hook = new std::function<void(const std::string&)>;
  return *hook;
}

const char kInsertTrackInfoSql[] =
    "insert into track_info (track_uid,format,take_uid,take_name,data_type,track_type,track_name) values "
    "(?,?,?,?,?,?,?);";
const char kSelectTrackInfoSql[] =
    "select track_uid,format,take_uid,take_name,data_type,track_type,track_name from track_info;";
const char kUpdateTakeNameSql[] = "update track_info set take_name = ?;";
const char kWriteAheadLogSql[] = "PRAGMA journal_mode=WAL;";
const char kWriteAheadMode[] = "wal";

// A reader waits this long for a lock another program holds (an index being
// built); the recorder's setting up waits as long; recording never blocks
// on one (its rows wait in a backlog).
constexpr int kLockWaitMs = 2000;

bool unsetUID(const UID& u) {
  for (int i = 0; i < 4; ++i)
    if (u.word(i) == 0xFFFFFFFFu) return true;
  return false;
}

void reportUnusable(const std::string& path, const std::string& why) {
  LUMARO_WARNING(lcRecord) << "Failed opening " << path << ": " << why;
}

// Which of the tables and the index a finished track file has, in one
// statement.
struct Schema {
  bool trackInfo = false, data = false, dataIndex = false;
};

Schema readSchema(SqliteConnection& db) {
  Schema schema;
  Statement s(db.handle(), "select type, name from sqlite_master where name in ('track_info', 'data', ?);");
  s.bind(std::string(kDataIndexName)).execute();
  while (s.next()) {
    const std::string type = s.textAt(0), name = s.textAt(1);
    if (type == "table" && name == "track_info") schema.trackInfo = true;
    if (type == "table" && name == "data") schema.data = true;
    if (type == "index" && name == kDataIndexName) schema.dataIndex = true;
  }
  return schema;
}

// A take that was never closed by the recorder (killed, or recorded by an
// older program): no index, or still in write-ahead mode.
bool unfinished(SqliteConnection& db, const Schema& schema) {
  return !schema.dataIndex || db.journalMode() == kWriteAheadMode;
}

// Reads the first track_info row; false when the file carries no usable
// description. With `unclosed`, also tells whether the take was never
// closed.
bool readDescription(TrackFile& f, bool* unclosed) {
  SqliteConnection& db = *f.connection();
  const Schema schema = readSchema(db);
  if (!schema.trackInfo || !schema.data) {
    reportUnusable(f.info().fn, "not a track file (missing tables)");
    return false;
  }
  Statement& s = f.statement(kSelectTrackInfoSql).execute();
  if (!s.next()) {
    reportUnusable(f.info().fn, "no track description");
    return false;
  }
  RecordTrackInfo& i = f.info();
  readTrackInfoColumns(s, 0, i);
  s.reset();
  if (unsetUID(i.track_uid) || unsetUID(i.take_uid)) {
    reportUnusable(i.fn, "track description without identifiers");
    return false;
  }
  if (unclosed) *unclosed = unfinished(db, schema);
  return true;
}

// Why the database at `path` (or a journal SQLite would open beside it) is no
// file SQLite may open: a named pipe would hold the open for good. "" when
// it may be opened (a missing file is SQLite's to report). `problem` is
// fileTypeProblem(path), which the caller may need too.
std::string nonRegularProblem(const std::string& path, std::string problem) {
  if (problem == "missing") return std::string();
  if (!problem.empty()) return "not a regular file (" + problem + ")";
  // SQLite keeps its journals beside the file a link leads to.
  std::error_code ec;
  const std::string real = std::filesystem::canonical(path, ec).string();
  for (const char* beside : {"-journal", "-wal", "-shm"}) {
    problem = fileTypeProblem((ec ? path : real) + beside);
    if (!problem.empty() && problem != "missing")
      return std::string("its ") + beside + " is not a regular file (" + problem + ")";
  }
  return std::string();
}

// Opens read-only (in `mode`) and reads the description; false (the file
// closed) when it is not usable. With `unclosed`, also tells whether the
// take was never closed. One read transaction: each statement on its own
// would take and drop the file's lock again.
bool openDescribed(TrackFile& f, SqliteOpenMode mode = SqliteOpenMode::ReadOnly, bool* unclosed = nullptr,
                   std::optional<std::int64_t> created = std::nullopt) {
  if (!f.openDatabase(mode, created)) return false;
  try {
    f.connection()->exec("BEGIN;");
    if (readDescription(f, unclosed)) {
      f.connection()->exec("COMMIT;");
      return true;
    }
  } catch (const sqlite_error& e) {
    reportUnusable(f.info().fn, e.what());
  }
  f.close();
  return false;
}

}  // namespace

TrackFile::TrackFile(std::string path) { info_.fn = std::move(path); }

TrackFile::~TrackFile() { close(); }

Statement& TrackFile::statement(const std::string& sql) {
  if (!db_) throwSqlite(SQLITE_MISUSE, "db n/a");
  for (auto& s : statements_)
    if (s.first == sql) return s.second->reset();
  statements_.emplace_back(sql, std::make_unique<Statement>(db_->handle(), sql));
  return *statements_.back().second;
}

AuxFileRecord& TrackFile::auxFile(int number, bool create) {
  auto it = aux_.find(number);
  // A reader's failed open does not stop a writer from creating the file.
  if (it != aux_.end() && (it->second.fd >= 0 || !create)) return it->second;
  return aux_[number] = openAuxFile(auxPath(info_.fn, number), info_.track_uid, create);
}

bool TrackFile::openDatabase(SqliteOpenMode mode, std::optional<std::int64_t> created) {
  closeDatabase();
  mode_ = mode;
  info_.created = created ? *created : fileCreationTime(info_.fn);
  try {
    db_ = std::make_unique<SqliteConnection>(info_.fn, mode);
    db_->setBusyTimeout(recording_ ? 0 : kLockWaitMs);
    if (mode == SqliteOpenMode::Create) {
      db_->exec(kWriteAheadLogSql);
      db_->exec(kTrackInfoSchemaSql);
    }
    // Only writes wait for the disk.
    if (mode == SqliteOpenMode::ReadWrite || mode == SqliteOpenMode::Create) db_->exec(kSynchronousOffSql);
  } catch (const sqlite_error& e) {
    reportUnusable(info_.fn, e.what());
    closeDatabase();
    return false;
  }
  return true;
}

void TrackFile::beginRecording() {
  recording_ = true;
  if (db_) db_->setBusyTimeout(0);
}

void TrackFile::closeDatabase() {
  statements_.clear();
  db_.reset();
}

void TrackFile::close() {
  if (db_ && recording_) {
    statements_.clear();
    try {
      db_->exec(kDataIndexSql);
    } catch (const sqlite_error&) {
      // Reported by the error rule; the take stays readable without it.
    }
    recording_ = false;
    finishTrackDatabase(std::move(db_), info_.fn);
  }
  closeDatabase();
  for (auto& a : aux_) closeAuxFile(a.second);
  aux_.clear();
}

TrackFileRef::TrackFileRef(TrackFile* f) : f_(f) {
  if (!f_) return;
  LUMARO_ASSERT_MAIN_THREAD();
  if (f_->refs_++ == 0) openFiles().push_back(f_);
}

TrackFileRef::~TrackFileRef() {
  if (!f_) return;
  LUMARO_ASSERT_MAIN_THREAD();
  if (--f_->refs_ > 0) return;
  auto& files = openFiles();
  files.erase(std::remove(files.begin(), files.end(), f_), files.end());
  delete f_;
}

TrackFileRef openForWrite(const RecordTrackInfo& info) {
  RecordTrackInfo copy = info;
  copy.fn = trackPath(info);
  TrackFileRef f(new TrackFile(copy.fn));
  if (!f->openDatabase(SqliteOpenMode::Create)) return f;
  copy.created = std::int64_t(std::time(nullptr));
  f->info() = copy;
  try {
    bindTrackInfoColumns(f->statement(kInsertTrackInfoSql), copy).execute();
  } catch (const sqlite_error&) {
    f->closeDatabase();
    return f;
  }
  if (createdHook()) createdHook()(copy.fn);
  return f;
}

TrackFileRef openForRead(const std::string& path) {
  for (TrackFile* f : openFiles())
    if (f->info().fn == path) return TrackFileRef(f);
  TrackFileRef f(new TrackFile(path));
  // Neither read nor repaired: SQLite would block on a named pipe, or
  // delete one that stands where its log belongs.
  const std::string problem = nonRegularProblem(path, fileTypeProblem(path));
  if (!problem.empty()) {
    reportUnusable(path, problem);
    return f;
  }
  // Only the recordings folder's own files are repaired: a link (or any path
  // leading elsewhere) is read as it is, so that no reader writes to a take
  // outside the folder.
  if (!ownFileOf(path, recordingsDir())) {
    openDescribed(*f, SqliteOpenMode::ReadOnlyUntouched);
    return f;
  }
  bool unclosed = false;
  if (openDescribed(*f, SqliteOpenMode::ReadOnly, &unclosed)) {
    if (!unclosed) return f;
    f->close();
  } else if (!isNonDirectory(path + "-journal") && !isNonDirectory(path + "-wal")) {
    // Nothing a repair could roll back or fold in.
    return f;
  }
  // Our own reader would keep the file from being repaired: it opens after.
  repairTrackDatabase(path);
  openDescribed(*f);
  return f;
}

namespace {

// Reads the description of d.info.fn, a regular file; takes never closed
// of the folder's own are left to openForRead.
TrackFileDescription describeOpened(TrackFileDescription d, bool own,
                                    std::optional<std::int64_t> created = std::nullopt) {
  TrackFile f(d.info.fn);
  bool unclosed = false;
  if (!openDescribed(f, own ? SqliteOpenMode::ReadOnly : SqliteOpenMode::ReadOnlyUntouched, own ? &unclosed : nullptr,
                     created))
    return d;
  d.outcome = unclosed ? TrackFileDescription::NeedsOpen : TrackFileDescription::Described;
  if (!unclosed) d.info = f.info();
  return d;
}

}  // namespace

TrackFileDescription describeTrackFile(const std::string& path, const std::string& dir) {
  TrackFileDescription d;
  d.info.fn = path;
  const std::string type = fileTypeProblem(path);
  if (type == "missing") return d;
  const std::string problem = nonRegularProblem(path, type);
  d.outcome = TrackFileDescription::Unusable;
  if (!problem.empty()) {
    reportUnusable(path, problem);
    return d;
  }
  const bool own = ownFileOf(path, dir);
  // Whatever a repair could act on is left to openForRead.
  if (own && (isNonDirectory(path + "-journal") || isNonDirectory(path + "-wal"))) {
    d.outcome = TrackFileDescription::NeedsOpen;
    return d;
  }
  return describeOpened(d, own);
}

TrackFileDescription describeListedTrackFile(const std::string& dir, const std::string& name,
                                             const CachedTrackFile* cached) {
  TrackFileDescription d;
  d.info.fn = dir + "/" + name;
  const DirectoryEntryFacts entry = examineEntry(d.info.fn);
  // A link may lead anywhere: the full examination decides.
  if (entry.link) return describeTrackFile(d.info.fn, dir);
  if (!entry.exists) return d;
  d.outcome = TrackFileDescription::Unusable;
  if (!entry.problem.empty()) {
    reportUnusable(d.info.fn, "not a regular file (" + entry.problem + ")");
    return d;
  }
  d.identity = entry.identity;
  if (cached && cached->identity == entry.identity) {
    d.outcome = TrackFileDescription::Described;
    d.fromCache = true;
    const std::string path = d.info.fn;
    d.info = cached->info;
    d.info.fn = path;
    d.info.created = entry.created;
    return d;
  }
  // No link, directly in `dir`: its own file; the listing found no journal
  // that could make it one for openForRead.
  return describeOpened(d, true, entry.created);
}

bool renameTrackFile(TrackFile& file, const std::string& newTakeName) {
  if (!file.connected()) return false;
  RecordTrackInfo& info = file.info();
  if (!ownFileOf(info.fn, recordingsDir())) {
    // Its name is stored in the file: renaming would write to a take
    // outside the recordings folder.
    LUMARO_WARNING(lcRecord) << "not renamed: " << info.fn << " leads outside the recordings folder";
    return false;
  }
  const std::string oldName = info.take_name;
  const SqliteOpenMode mode = file.mode();
  // Readers hold the file read-only: names are written through a
  // connection that may write.
  const SqliteOpenMode writing = mode == SqliteOpenMode::ReadOnly ? SqliteOpenMode::ReadWrite : mode;
  auto setName = [&](const std::string& name) {
    if ((!file.connected() || file.mode() != writing) && !file.openDatabase(writing)) return false;
    try {
      file.statement(kUpdateTakeNameSql).bind(name).execute();
      return true;
    } catch (const sqlite_error&) {
      return false;
    }
  };
  if (!setName(newTakeName)) {
    file.openDatabase(mode);
    return false;
  }
  info.take_name = newTakeName;
  const std::string oldPath = info.fn;
  const std::string newPath = trackPath(info);
  // The database moves closed, so that its journal always sits beside it.
  file.closeDatabase();
  std::vector<std::pair<std::string, std::string>> moved;
  bool ok = moveFile(oldPath, newPath);
  if (ok) moved.emplace_back(oldPath, newPath);
  for (int n = 0; ok && isNonDirectory(auxPath(oldPath, n)); ++n) {
    ok = moveFile(auxPath(oldPath, n), auxPath(newPath, n));
    if (ok) moved.emplace_back(auxPath(oldPath, n), auxPath(newPath, n));
  }
  if (ok) {
    info.fn = newPath;
  } else {
    // Half a renamed track would no longer play: put back what moved.
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) moveFile(it->second, it->first);
    info.take_name = oldName;
    setName(oldName);
  }
  file.openDatabase(mode);
  return ok;
}

bool deleteTrackFiles(TrackFile& file) {
  // Open connections (a playback of this take) keep working on the unlinked
  // files until they close. The pixel files go even when the database could
  // not: nothing would list them any more.
  const std::string path = file.info().fn;
  bool ok = removeFile(path);
  for (const char* beside : {"-journal", "-wal", "-shm"}) removeFile(path + beside);
  for (int n = 0; isNonDirectory(auxPath(path, n)); ++n)
    if (!removeFile(auxPath(path, n))) return false;
  return ok;
}

std::size_t openTrackFileCount() { return openFiles().size() + finishingTrackDatabaseCount(); }

void setTrackFileCreatedHook(std::function<void(const std::string&)> hook) { createdHook() = std::move(hook); }
