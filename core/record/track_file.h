#pragma once
// The open files of one track: its SQLite database (track_info and data
// tables) with a statement cache, and its aux (pixel) files. One TrackFile
// per open path, shared through counted TrackFileRef handles; the last
// release closes it. Main thread only: counts and caches are not locked.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/record/async_file_io.h"
#include "core/record/catalogue_cache.h"
#include "core/record/record_track_info.h"
#include "core/record/sqlite_connection.h"
#include "core/record/sqlite_statement.h"

// Schema, run verbatim.
inline constexpr const char kTrackInfoSchemaSql[] =
    "create table if not exists track_info (track_uid text,format text,take_uid text,take_name text,data_type "
    "text,track_type text,track_name text);";
inline constexpr const char kDataSchemaSql[] =
    "create table if not exists data (track_uid blob, frame_index int8, data blob, aux_index int, aux_offset "
    "int8);";
inline constexpr const char kSynchronousOffSql[] = "PRAGMA synchronous=OFF;";
// Makes the lookups by (track, frame index) logarithmic. Readers that do not
// know it are unaffected; it is built when the recorder closes a take, or
// when a take without it is first read and the file can be written at once
// (repairTrackDatabase), never while recording.
inline constexpr const char kDataIndexName[] = "data_track_uid_frame_index";
inline constexpr const char kDataIndexSql[] =
    "create index if not exists data_track_uid_frame_index on data (track_uid, frame_index);";

// Aux files: a 512-byte header, then pixel blocks of 16384 bytes.
constexpr std::uint64_t kAuxHeaderSize = 512;
constexpr std::int32_t kAuxBlockSize = 16384;
extern const std::uint8_t kAuxMagic[16];

struct AuxFileRecord {
  FileHandle fd = -1;         // -1 when opening failed: transfers then fail
  std::uint64_t end = 0;      // where the next frame's pixels go
};

class TrackFile {
 public:
  explicit TrackFile(std::string path);
  ~TrackFile();
  TrackFile(const TrackFile&) = delete;
  TrackFile& operator=(const TrackFile&) = delete;

  const RecordTrackInfo& info() const { return info_; }
  RecordTrackInfo& info() { return info_; }
  bool connected() const { return db_ != nullptr; }
  SqliteConnection* connection() const { return db_.get(); }

  // The cached statement for exactly this text, reset for a new execution
  // (prepared on first use). Throws sqlite_error.
  Statement& statement(const std::string& sql);
  // Aux file `number`, opened on first use; writers create it (with its
  // header), readers never do (numbers read from a file are outside input).
  AuxFileRecord& auxFile(int number, bool create);

  // The recorder's file from now on: statements never wait for a lock (the
  // main thread never stalls; a row that meets another program's lock waits
  // in a backlog instead, row_backlog.h), and the last release builds the
  // data index and returns the file to the rollback journal
  // (track_database_finish.h).
  void beginRecording();

  // Opens the database at info().fn: false (with "Failed opening ..." on the
  // error stream) when it cannot be used; the object then has no connection.
  // Created files are recorded with write-ahead logging; read-only
  // connections wait a little for a lock another program holds.
  // `created`, when the caller has just read it, spares asking again.
  bool openDatabase(SqliteOpenMode mode, std::optional<std::int64_t> created = std::nullopt);
  SqliteOpenMode mode() const { return mode_; }
  // Statements finalized, connection closed; aux files stay open.
  void closeDatabase();
  // closeDatabase (finishing a recorded file), and the aux files closed too.
  void close();

 private:
  friend class TrackFileRef;
  int refs_ = 0;
  RecordTrackInfo info_;
  std::unique_ptr<SqliteConnection> db_;
  std::vector<std::pair<std::string, std::unique_ptr<Statement>>> statements_;
  std::map<int, AuxFileRecord> aux_;
  SqliteOpenMode mode_ = SqliteOpenMode::ReadOnly;
  bool recording_ = false;
};

// Counted handle; the last release closes the file and forgets it.
class TrackFileRef {
 public:
  TrackFileRef() = default;
  explicit TrackFileRef(TrackFile* f);
  TrackFileRef(const TrackFileRef& o) : TrackFileRef(o.f_) {}
  TrackFileRef(TrackFileRef&& o) noexcept : f_(o.f_) { o.f_ = nullptr; }
  TrackFileRef& operator=(TrackFileRef o) noexcept {
    std::swap(f_, o.f_);
    return *this;
  }
  ~TrackFileRef();

  TrackFile* get() const { return f_; }
  TrackFile* operator->() const { return f_; }
  TrackFile& operator*() const { return *f_; }
  explicit operator bool() const { return f_ != nullptr; }
  void reset() { TrackFileRef().swapWith(*this); }

 private:
  void swapWith(TrackFileRef& o) { std::swap(f_, o.f_); }
  TrackFile* f_ = nullptr;
};

// Creates the track's database at trackPath(info), stores the description
// (fn = that path, created = now) and tells the catalogue. The result may
// have no connection.
TrackFileRef openForWrite(const RecordTrackInfo& info);
// Shares the open file of this path, or opens it read-only and reads its
// description. A file that is no database, lacks its tables or carries no
// valid description has no connection (and says why on the error stream).
// Reading never writes; a take that was never closed is repaired first
// when that can be done at once (repairTrackDatabase).
TrackFileRef openForRead(const std::string& path);

// What a track file says of itself, read without writing.
struct TrackFileDescription {
  enum Outcome {
    Gone,        // nothing stands at the path
    Unusable,    // not listed; why is on the error stream
    NeedsOpen,   // a take never closed: openForRead, which may repair it
    Described,   // `info` holds the description
  };
  Outcome outcome = Gone;
  RecordTrackInfo info;  // fn is the path
  // Of a file described by describeListedTrackFile: the state described,
  // and whether the description was the stored one.
  std::optional<FileIdentity> identity;
  bool fromCache = false;
};
// Any thread: a TrackFile of its own, never shared, that only reads (the
// catalogue describes files on a worker). `dir` is the recordings folder,
// whose own files alone openForRead may repair.
TrackFileDescription describeTrackFile(const std::string& path, const std::string& dir);
// The same for the entry `name` of `dir` that a listing just made found
// with no journal beside it: fewer calls to the file system, which is most
// of what describing costs. `cached`, the description stored for the file
// when it was last read, is taken as it is while the file is unchanged.
TrackFileDescription describeListedTrackFile(const std::string& dir, const std::string& name,
                                             const CachedTrackFile* cached = nullptr);

// The take operations on one track: true on success.
bool renameTrackFile(TrackFile& file, const std::string& newTakeName);
bool deleteTrackFiles(TrackFile& file);

// Track files open in this process (each closes after its last user),
// recorded files still waiting to be finished included.
std::size_t openTrackFileCount();

// Called with the path of each track file the recorder creates (the
// catalogue listens while it exists).
void setTrackFileCreatedHook(std::function<void(const std::string&)> hook);
