#pragma once
// The track catalogue: one future listing the description of every track
// file in the recordings directory. Takes are the sets of tracks sharing a
// take_uid; there is no other index. Main thread only: the directory is
// read and its files described on the catalogue's own workers, whose
// results come back by post in batches (small ones first, so a list shows
// its first takes at once), each merged in one step and noticed once.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/async/future.h"
#include "core/async/uid.h"
#include "core/async/worker_pool.h"
#include "core/record/catalogue_cache.h"
#include "core/record/record_track_info.h"
#include "core/record/track_duplicates.h"
#include "core/record/track_file.h"

using TrackList = std::vector<RecordTrackInfo>;

class TrackListFutureImpl : public FutureImpl {
 public:
  // The first batch of descriptions; each next one is twice as large, up to
  // the last size.
  static constexpr std::size_t kFirstBatch = 16;
  static constexpr std::size_t kLargestBatch = 256;
  // Batches out at the workers at once.
  static constexpr int kBatchesInFlight = 4;

  // Starts scanning `dir`.
  explicit TrackListFutureImpl(std::string dir);
  ~TrackListFutureImpl() override;

  // Ends the scan where it stands.
  void stop() override;
  bool isReady() const override { return true; }
  void* value() override { return &tracks_; }

  const std::string& directory() const { return dir_; }
  const TrackList& tracks() const { return tracks_; }
  // Counts the changes to the list other than entries added at its end
  // (entries removed, replaced or renamed): while it stays the same, a view
  // needs to look at the new entries only.
  std::uint64_t rewrites() const { return rewrites_; }
  // True until every track file of the directory is described and a fresh
  // read of the directory finds no file added or gone since the one before:
  // files that others add, rename or delete during the scan are then listed
  // as they are.
  bool enumerating() const { return scanning_; }

  // Adds the description of the track file at `path`, or refreshes its
  // entry; files that cannot be used are not listed. A second file of a
  // track already listed is not listed either (the preferred one of the two
  // stays, track_duplicates.h) and says so on the error stream.
  void addTrackFile(const std::string& path);
  // The files left out as duplicates, in the order they were found.
  const std::vector<DuplicateTrackFile>& duplicates() const { return duplicates_; }
  // Renames every track of the take; false when any of them failed (the
  // others are still renamed).
  bool renameTake(const UID& take, const std::string& newName);
  // Deletes every track of the take; their entries go whatever the outcome;
  // false when any file could not be deleted.
  bool deleteTake(const UID& take);
  // Notifies the listeners when the list changed since the last notice.
  void notifyIfChanged();

 private:
  struct Listing {
    bool opened = false;
    // The track files' names, sorted; and, against `base` (the names known
    // when the read began), the names added and gone.
    std::shared_ptr<const std::vector<std::string>> names = std::make_shared<const std::vector<std::string>>();
    std::shared_ptr<const std::vector<std::string>> base;
    std::vector<std::string> added, gone;
    // Of those, the ones with a journal (or its index) beside them, sorted.
    std::vector<std::string> journaled;
    CachedTrackFiles cache;  // the first read's
    bool cacheHasGone = false;  // it holds files no longer there
  };

  void readDirectory();
  void listed(Listing listing);
  void describe(std::vector<std::string> names);
  void submitBatches();
  struct DescribedBatch {
    std::vector<TrackFileDescription> files;
    bool cacheStale = false;  // a file read afresh, or a stored one unusable
    std::vector<std::pair<std::string, CachedTrackFile>> toStore;  // by file name
  };
  void described(DescribedBatch batch);
  void add(RecordTrackInfo info);
  void removeEntries(const std::vector<std::string>& paths);
  void reindex();
  // Stores what was read afresh in the cache, then finishes.
  void settle();
  void finish();

  std::string dir_;
  TrackList tracks_;
  // Lookups into tracks_, by file and by track.
  std::unordered_map<std::string, std::size_t> byPath_;
  std::map<UID, std::size_t> byTrack_;
  std::vector<DuplicateTrackFile> duplicates_;
  std::uint64_t version_ = 1;
  std::uint64_t notified_ = 1;
  std::uint64_t rewrites_ = 0;

  bool scanning_ = true;
  bool firstRead_ = true;
  bool reportSkipped_ = true;  // by the next read of the directory
  std::uint64_t ownChanges_ = 0;  // renames and deletes made here
  int rounds_ = 0;
  int batchesOut_ = 0;
  std::size_t nextBatch_ = kFirstBatch;
  std::deque<std::string> waiting_;  // names not yet sent to the workers
  // The names the last read found, sorted; shared with the next read, which
  // compares with them.
  std::shared_ptr<const std::vector<std::string>> known_ = std::make_shared<const std::vector<std::string>>();
  std::vector<std::string> journaled_;  // of those, with a journal beside
  // The descriptions stored by an earlier scan, taken out as the files go to
  // the workers; and those of this scan, stored when it ends if any was
  // read afresh or any stored file has gone.
  CachedTrackFiles cache_;
  CachedTrackFiles described_;
  bool cacheStale_ = false;
  // Paths this catalogue renamed or deleted during the scan: a description
  // of one read before is out of date.
  std::vector<std::string> changedHere_;
  // Set when the scan ends early; the workers stop describing.
  std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
  WorkerPool pool_;  // last: stopped before the rest goes
};

// The process-wide catalogue of the current recordings directory, created
// on first use (and anew when the directory has changed since).
Future_<TrackList> trackCatalogue();
TrackListFutureImpl* trackCatalogueImpl();
// The catalogue if it exists, else null (the recorder tells it of new files).
TrackListFutureImpl* existingTrackCatalogue();
