/*
 * Keeps a process-wide list of the track files in one directory, built on worker threads and
 * merged on the main thread by the callbacks of pool_. A scan loops: readDirectory lists and diffs
 * the names, listed drops the entries of files gone and queues the new names, submitBatches sends
 * them out in growing batches, and described merges each result and, once no batch is out, reads
 * the directory again. A read with no change, or the eighth changed reread, leads to settle, which
 * may store the cache, and then finish. tracks_ is indexed by byPath_ and byTrack_, and version_
 * against notified_ decides whether listeners hear of a change.
 */
#include "core/record/track_list_future.h"

#include <dirent.h>

#include <algorithm>
#include <exception>
#include <iterator>
#include <optional>
#include <thread>
#include <unordered_set>

#include "core/record/file_system.h"
#include "core/record/record_log.h"
#include "core/record/recordings_dir.h"

namespace {

// Reads of a directory that keeps changing stop after this many; the list
// then shows the last one.
constexpr int kMaxRereads = 8;

// Never destroyed: it may outlive the scheduler's own statics at exit.
FutureHandle& catalogue() {
  static auto* handle = new FutureHandle;
  return *handle;
}

// The text after the last dot must be exactly "rec": "a.rec" and ".rec" match, while "a.rec.bak"
// and a name without a dot do not.
bool isTrackFileName(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && name.compare(dot + 1, std::string::npos, "rec") == 0;
}

// The track file a journal (or a journal's index) named `name` belongs to;
// "" for other names.
std::string journaledTrackFile(const std::string& name) {
  // For example, "t.rec-wal" loses its four-character suffix to give "t.rec", a track name, which
  // is returned; "notes-wal" gives "notes", which is not a track name, so "" is returned. A name
  // that is only the suffix is not matched because its size must exceed the suffix's.
  for (const char* beside : {"-journal", "-wal", "-shm"}) {
    const std::size_t n = std::char_traits<char>::length(beside);
    if (name.size() > n && name.compare(name.size() - n, n, beside) == 0) {
      std::string base = name.substr(0, name.size() - n);
      return isTrackFileName(base) ? base : std::string();
    }
  }
  return std::string();
}

// What makes the entry `name` of the directory no file (a named pipe, a
// device, a socket; or, for a track file's name, a directory too); "" for
// files and, under other names, directories. Found without blocking.
std::string specialEntry(const std::string& path, unsigned char type, bool trackFileName) {
  // d_type is trusted only for a regular file, or for a directory under a non-track name; every
  // other type, including an unknown one, is checked through fileTypeProblem.
  if (type == DT_REG || (type == DT_DIR && !trackFileName)) return std::string();
  const std::string problem = fileTypeProblem(path);
  // A "missing" result, and a directory under a non-track name, count as nothing to report; any
  // other problem text is passed back.
  if (problem == "missing" || (problem == "a directory" && !trackFileName)) return std::string();
  return problem;
}

// hardware_concurrency can return 0, so the count is clamped to 1 or 2.
int describingThreads() { return std::max(1, std::min(2, int(std::thread::hardware_concurrency()))); }

// Both inputs must be sorted. For example, a = {a, b, c} and b = {b} give {a, c}.
std::vector<std::string> sortedDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<std::string> out;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

bool sortedContains(const std::vector<std::string>& sorted, const std::string& s) {
  return std::binary_search(sorted.begin(), sorted.end(), s);
}

}  // namespace

// The pool runs at low priority, and the first directory read is queued at once, with scanning_
// already true.
TrackListFutureImpl::TrackListFutureImpl(std::string dir)
    : dir_(std::move(dir)), pool_([] {
        WorkerPool::Options options(describingThreads(), "catalogue");
        options.lowPriority = true;
        return options;
      }()) {
  readDirectory();
}

// Only the flag is set here; a worker in the middle of a batch sees it before its next file and
// returns what it has.
TrackListFutureImpl::~TrackListFutureImpl() { cancelled_->store(true); }

// After finish sets scanning_ to false, listed, described and settle's callback ignore results
// that still arrive.
void TrackListFutureImpl::stop() {
  cancelled_->store(true);
  pool_.stop();
  finish();
}

void TrackListFutureImpl::settle() {
  // changedHere_ holds full paths and described_ is keyed by bare name, so "dir/" is stripped. A
  // renamed or deleted file's fresh description must not be stored.
  for (const std::string& path : changedHere_)
    if (path.size() > dir_.size() + 1) described_.erase(path.substr(dir_.size() + 1));
  // Nothing was read afresh and no stored file has gone, so the cache is left as it is.
  if (!cacheStale_) {
    finish();
    return;
  }
  cacheStale_ = false;
  // described_ moves into the job. The callback finishes only while still scanning, since stop may
  // already have called finish.
  pool_.submit([dir = dir_, files = std::move(described_)]() { return storeCatalogueCache(dir, files); },
               [this](int, bool) {
                 if (scanning_) finish();
               });
  // A moved-from map is in an unspecified state, so it is emptied before it is refilled.
  described_.clear();
}

void TrackListFutureImpl::finish() {
  scanning_ = false;
  changedHere_.clear();
  // A handle on this object is held while the listeners run.
  FutureHandle self = FutureHandle::share(this);
  notifyIfChanged();
}

// A worker reads the names of the track files in the directory, sorted; the
// first read also says which entries it skips (never opened: reading a named
// pipe would block the scan for good).
void TrackListFutureImpl::readDirectory() {
  // Only the first read warns about skipped entries; later reads pass over non-track names without
  // checking them.
  const bool report = reportSkipped_;
  reportSkipped_ = false;
  pool_.submit(
      [dir = dir_, report, first = firstRead_, known = known_]() {
        Listing listing;
        listing.base = known;
        std::vector<std::string> names;
        DIR* d = ::opendir(dir.c_str());
        // An unreadable directory yields opened == false, and listed then ends the scan.
        if (!d) return listing;
        listing.opened = true;
        // The stored catalogue is loaded by the first read only.
        if (first) listing.cache = loadCatalogueCache(dir);
        while (const dirent* e = ::readdir(d)) {
          const std::string name = e->d_name;
          if (name == "." || name == "..") continue;
          std::string journaled = journaledTrackFile(name);
          if (!journaled.empty()) listing.journaled.push_back(std::move(journaled));
          const bool track = isTrackFileName(name);
          // Without a report to write, a non-track name needs no further check.
          if (!track && !report) continue;
          const std::string path = dir + "/" + name;
          const std::string special = specialEntry(path, e->d_type, track);
          if (!special.empty()) {
            if (report) LUMARO_WARNING(lcRecord) << "skipped " << path << ": not a regular file (" << special << ")";
          } else if (track) {
            names.push_back(name);
          }
        }
        ::closedir(d);
        std::sort(names.begin(), names.end());
        listing.names = std::make_shared<const std::vector<std::string>>(std::move(names));
        // "-wal" and "-shm" of the same file both map to it, so the names are deduplicated.
        std::sort(listing.journaled.begin(), listing.journaled.end());
        listing.journaled.erase(std::unique(listing.journaled.begin(), listing.journaled.end()),
                                listing.journaled.end());
        // What changed since the names the main thread knows: a folder of
        // thousands is compared here, not in a step of the main thread.
        listing.added = sortedDifference(*listing.names, *known);
        listing.gone = sortedDifference(*known, *listing.names);
        // cacheHasGone makes the first listed mark the cache stale, so the stored catalogue is
        // rewritten at the end.
        for (const auto& stored : listing.cache)
          if (!sortedContains(*listing.names, stored.first)) listing.cacheHasGone = true;
        return listing;
      },
      [this, changes = ownChanges_](int, Listing listing) {
        // Renamed or deleted here while the worker read: what the read
        // misses may be a file made since, so it is read again.
        if (changes != ownChanges_ && scanning_) readDirectory();
        else listed(std::move(listing));
      });
}

void TrackListFutureImpl::listed(Listing listing) {
  // A listing that arrives after stop is dropped.
  if (!scanning_) return;
  if (!listing.opened) {
    finish();
    return;
  }
  const bool first = firstRead_;
  firstRead_ = false;
  // Compared with other names than the ones known now (a read made before
  // the last one came in): compared again.
  if (listing.base != known_) {
    listing.added = sortedDifference(*listing.names, *known_);
    listing.gone = sortedDifference(*known_, *listing.names);
  }
  std::vector<std::string> added = std::move(listing.added);
  const std::vector<std::string> gone = std::move(listing.gone);
  // A duplicate left out stands for its track once the file kept instead has
  // gone; records of files gone are dropped.
  std::vector<std::string> gonePaths;
  // Full paths, sorted, so that the duplicate records and removeEntries can look them up by binary
  // search.
  for (const std::string& name : gone) gonePaths.push_back(dir_ + "/" + name);
  std::sort(gonePaths.begin(), gonePaths.end());
  // Each duplicate record that involves a vanished file is dropped. If only the kept file went,
  // the ignored one is queued again by name, provided it lies in dir_. For example, kept
  // "/r/a.rec" gone and ignored "/r/b.rec" present adds "b.rec".
  for (auto d = duplicates_.begin(); d != duplicates_.end();) {
    const bool keptGone = sortedContains(gonePaths, d->kept), ignoredGone = sortedContains(gonePaths, d->ignored);
    if (!keptGone && !ignoredGone) {
      ++d;
      continue;
    }
    const std::string prefix = dir_ + "/";
    if (keptGone && !ignoredGone && d->ignored.compare(0, prefix.size(), prefix) == 0)
      added.push_back(d->ignored.substr(prefix.size()));
    d = duplicates_.erase(d);
  }
  removeEntries(gonePaths);
  tracks_.reserve(tracks_.size() + added.size());
  byPath_.reserve(tracks_.size() + added.size());
  // The next read diffs against this snapshot.
  known_ = std::move(listing.names);
  journaled_ = std::move(listing.journaled);
  // The stored catalogue comes only with the first read, and later listings leave cache_ alone.
  if (first) {
    cache_ = std::move(listing.cache);
    if (listing.cacheHasGone) cacheStale_ = true;
  }
  for (const std::string& name : gone) described_.erase(name);
  FutureHandle self = FutureHandle::share(this);
  notifyIfChanged();
  // The first read always goes on to describing. rounds_ is incremented only when a later read
  // found changes (short-circuit), and on the eighth such read the scan settles, leaving that
  // read's added names undescribed.
  if (!first && ((added.empty() && gone.empty()) || ++rounds_ >= kMaxRereads)) {
    settle();
    return;
  }
  describe(std::move(added));
  // With nothing sent out, no described callback will start the next read, so it starts here.
  if (batchesOut_ == 0) readDirectory();
}

// The files go to the workers in batches, the first ones small, a few
// batches at a time: each step on the main thread then prepares and merges
// one batch, however many files wait.
void TrackListFutureImpl::describe(std::vector<std::string> names) {
  std::move(names.begin(), names.end(), std::back_inserter(waiting_));
  submitBatches();
}

void TrackListFutureImpl::submitBatches() {
  // The batch sizes run 16, 32, 64, 128, 256, 256 and so on, with at most kBatchesInFlight batches
  // out at once; a batch is smaller when fewer names wait.
  while (batchesOut_ < kBatchesInFlight && !waiting_.empty()) {
    const std::size_t count = std::min(nextBatch_, waiting_.size());
    nextBatch_ = std::min(kLargestBatch, nextBatch_ * 2);
    // Each with whether a journal stood beside it, and what was stored of it.
    struct File {
      std::string name;
      bool journaled;
      std::optional<CachedTrackFile> stored;
    };
    std::vector<File> files;
    files.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      // The stored description is moved out of cache_ and erased, so it travels with this one
      // batch only.
      File f{std::move(waiting_.front()), false, std::nullopt};
      waiting_.pop_front();
      f.journaled = sortedContains(journaled_, f.name);
      auto stored = cache_.find(f.name);
      if (stored != cache_.end()) {
        f.stored = std::move(stored->second);
        cache_.erase(stored);
      }
      files.push_back(std::move(f));
    }
    ++batchesOut_;
    pool_.submit(
        [files = std::move(files), dir = dir_, cancelled = cancelled_]() {
          DescribedBatch batch;
          batch.files.reserve(files.size());
          for (const File& f : files) {
            if (cancelled->load()) break;
            try {
              // A file with a journal beside it is opened through its full path and bypasses the
              // stored description; the others may reuse the one stored for them.
              TrackFileDescription d = f.journaled ? describeTrackFile(dir + "/" + f.name, dir)
                                                   : describeListedTrackFile(dir, f.name, f.stored ? &*f.stored : nullptr);
              // The cache is stale when a file was described afresh, or when it had a stored
              // description that was not used.
              if (!d.fromCache && (f.stored || d.outcome == TrackFileDescription::Described))
                batch.cacheStale = true;
              if (d.outcome == TrackFileDescription::Described && d.identity)
                batch.toStore.emplace_back(f.name, CachedTrackFile{*d.identity, d.info});
              batch.files.push_back(std::move(d));
            } catch (const std::exception& e) {
              LUMARO_WARNING(lcRecord) << "Failed opening " << dir << "/" << f.name << ": " << e.what();
            }
          }
          return batch;
        },
        [this](int, DescribedBatch batch) { described(std::move(batch)); });
  }
}

void TrackListFutureImpl::described(DescribedBatch batch) {
  // Decremented before the scanning_ check, so the count stays right after stop.
  --batchesOut_;
  if (!scanning_) return;
  if (batch.cacheStale) cacheStale_ = true;
  for (auto& [name, stored] : batch.toStore) described_[std::move(name)] = std::move(stored);
  for (TrackFileDescription& d : batch.files) {
    // This skips files renamed or deleted here after their batch was sent out.
    if (std::find(changedHere_.begin(), changedHere_.end(), d.info.fn) != changedHere_.end()) continue;
    // A NeedsOpen result is opened on the main thread through addTrackFile.
    if (d.outcome == TrackFileDescription::Described) add(std::move(d.info));
    else if (d.outcome == TrackFileDescription::NeedsOpen) addTrackFile(d.info.fn);
  }
  // The views over the list follow each batch (they look at what it added).
  FutureHandle self = FutureHandle::share(this);
  notifyIfChanged();
  submitBatches();
  // The last batch back triggers the next read of the directory.
  if (batchesOut_ == 0) readDirectory();
}

void TrackListFutureImpl::notifyIfChanged() {
  if (version_ == notified_) return;
  notified_ = version_;
  notifyListeners(this);
}

void TrackListFutureImpl::addTrackFile(const std::string& path) {
  TrackFileRef f = openForRead(path);
  // A file that does not connect is not listed.
  if (f->connected()) add(f->info());
}

void TrackListFutureImpl::add(RecordTrackInfo info) {
  // version_ rises even when the entry turns out to be an ignored duplicate.
  ++version_;
  auto byPath = byPath_.find(info.fn);
  // Same path: the entry is replaced in place, which is a rewrite. byTrack_'s old key is erased
  // only if it still points at this index, since another entry may own that UID.
  if (byPath != byPath_.end()) {
    const std::size_t i = byPath->second;
    ++rewrites_;
    if (tracks_[i].track_uid != info.track_uid) {
      auto byTrack = byTrack_.find(tracks_[i].track_uid);
      if (byTrack != byTrack_.end() && byTrack->second == i) byTrack_.erase(byTrack);
      byTrack_.emplace(info.track_uid, i);
    }
    tracks_[i] = std::move(info);
    return;
  }
  // A new track is appended at the end and indexed by both maps, and rewrites_ stays the same.
  auto same = byTrack_.find(info.track_uid);
  if (same == byTrack_.end()) {
    byTrack_.emplace(info.track_uid, tracks_.size());
    byPath_.emplace(info.fn, tracks_.size());
    tracks_.push_back(std::move(info));
    return;
  }
  RecordTrackInfo& kept = tracks_[same->second];
  // A second file of a listed track is recorded and logged, whichever file wins. When the new one
  // wins, it overwrites the kept entry at the same index: byTrack_ keeps its key and only byPath_
  // moves.
  const bool replace = preferTrackFile(info, kept);
  duplicates_.push_back({replace ? kept.fn : info.fn, replace ? info.fn : kept.fn});
  LUMARO_WARNING(lcRecord) << "duplicate track file ignored: " << duplicates_.back().ignored
                           << " (the same track as " << duplicates_.back().kept << ")";
  if (!replace) return;
  ++rewrites_;
  byPath_.erase(kept.fn);
  byPath_.emplace(info.fn, same->second);
  kept = std::move(info);
}

void TrackListFutureImpl::removeEntries(const std::vector<std::string>& paths) {
  // Only listed paths count; if none is listed, nothing changes and no version is spent.
  std::unordered_set<std::string> drop;
  for (const std::string& path : paths)
    if (byPath_.count(path)) drop.insert(path);
  if (drop.empty()) return;
  tracks_.erase(std::remove_if(tracks_.begin(), tracks_.end(),
                               [&](const RecordTrackInfo& t) { return drop.count(t.fn) > 0; }),
                tracks_.end());
  // The erase shifts the later entries down, so both maps are rebuilt. For example, removing index
  // 1 of 4 moves entries 2 and 3 to 1 and 2.
  reindex();
  ++rewrites_;
  ++version_;
}

void TrackListFutureImpl::reindex() {
  byPath_.clear();
  byTrack_.clear();
  for (std::size_t i = 0; i < tracks_.size(); ++i) {
    byPath_.emplace(tracks_[i].fn, i);
    byTrack_.emplace(tracks_[i].track_uid, i);
  }
}

// Each track of the take is reopened and renamed. Its entry is refreshed from the file only if the
// file still holds the same track, and byPath_ follows a changed path. ownChanges_ makes a
// directory read in flight be done again. The counters rise even when no track matched.
bool TrackListFutureImpl::renameTake(const UID& take, const std::string& newName) {
  bool ok = true;
  for (std::size_t i = 0; i < tracks_.size(); ++i) {
    RecordTrackInfo& t = tracks_[i];
    if (t.take_uid != take) continue;
    const std::string old = t.fn;
    TrackFileRef f = openForRead(t.fn);
    if (!renameTrackFile(*f, newName)) ok = false;
    if (f->info().track_uid == t.track_uid) t = f->info();
    if (t.fn == old) continue;
    byPath_.erase(old);
    byPath_.emplace(t.fn, i);
    // The old path is recorded so that described can skip its late description and settle keeps it
    // out of the cache.
    if (scanning_) changedHere_.push_back(old);
  }
  ++ownChanges_;
  ++rewrites_;
  ++version_;
  FutureHandle self = FutureHandle::share(this);
  notifyIfChanged();
  return ok;
}

bool TrackListFutureImpl::deleteTake(const UID& take) {
  bool ok = true;
  std::vector<std::string> paths;
  for (const RecordTrackInfo& t : tracks_) {
    if (t.take_uid != take) continue;
    TrackFileRef f = openForRead(t.fn);
    if (!deleteTrackFiles(*f)) ok = false;
    paths.push_back(t.fn);
    if (scanning_) changedHere_.push_back(t.fn);
  }
  // Entries are removed after the loop, since removeEntries erases from tracks_, which the loop
  // walks.
  removeEntries(paths);
  ++ownChanges_;
  ++version_;
  FutureHandle self = FutureHandle::share(this);
  notifyIfChanged();
  return ok;
}

TrackListFutureImpl* existingTrackCatalogue() { return static_cast<TrackListFutureImpl*>(catalogue().get()); }

TrackListFutureImpl* trackCatalogueImpl() {
  const std::string dir = recordingsDir();
  TrackListFutureImpl* current = existingTrackCatalogue();
  // A change of recordings directory replaces the catalogue, and the assignment releases the old
  // one.
  if (!current || current->directory() != dir) {
    catalogue() = FutureHandle::adopt(new TrackListFutureImpl(dir));
    setTrackFileCreatedHook([](const std::string& path) {
      TrackListFutureImpl* c = existingTrackCatalogue();
      // Only paths under the current catalogue's "dir/" are added.
      if (!c || path.compare(0, c->directory().size() + 1, c->directory() + "/") != 0) return;
      c->addTrackFile(path);
      FutureHandle self = FutureHandle::share(c);
      c->notifyIfChanged();
    });
  }
  return existingTrackCatalogue();
}

Future_<TrackList> trackCatalogue() { return Future_<TrackList>::share(trackCatalogueImpl()); }
