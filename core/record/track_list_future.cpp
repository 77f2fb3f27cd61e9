#include "core/record/track_list_future.h"

#include <algorithm>

#include "core/async/scheduler.h"
#include "core/record/file_system.h"
#include "core/record/record_log.h"
#include "core/record/recordings_dir.h"
#include "core/record/track_file.h"

namespace {

constexpr int kEntriesPerPoll = 5;

// Never destroyed: it may outlive the scheduler's own statics at exit.
FutureHandle& catalogue() {
  static auto* handle = new FutureHandle;
  return *handle;
}

bool isTrackFileName(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && name.compare(dot + 1, std::string::npos, "rec") == 0;
}

// What makes the entry `name` of the directory no file (a named pipe, a
// device, a socket; or, for a track file's name, a directory too); "" for
// files and, under other names, directories. Found without blocking.
std::string specialEntry(const std::string& path, unsigned char type, bool trackFileName) {
  if (type == DT_REG || (type == DT_DIR && !trackFileName)) return std::string();
  const std::string problem = fileTypeProblem(path);
  if (problem == "missing" || (problem == "a directory" && !trackFileName)) return std::string();
  return problem;
}

}  // namespace

TrackListFutureImpl::TrackListFutureImpl(std::string dir) : dir_(std::move(dir)) {
  dirHandle_ = ::opendir(dir_.c_str());
  if (dirHandle_) startPolling(this);
}

TrackListFutureImpl::~TrackListFutureImpl() {
  if (dirHandle_) ::closedir(dirHandle_);
}

void TrackListFutureImpl::endEnumeration() {
  if (dirHandle_) ::closedir(dirHandle_);
  dirHandle_ = nullptr;
  stopPolling(this);
}

void TrackListFutureImpl::poll() {
  FutureHandle self = FutureHandle::share(this);
  for (int handled = 0; handled < kEntriesPerPoll && dirHandle_;) {
    const dirent* e = ::readdir(dirHandle_);
    if (!e) {
      endEnumeration();
      break;
    }
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    ++handled;
    const std::string path = dir_ + "/" + name;
    const bool track = isTrackFileName(name);
    // Never opened: reading a named pipe would block the list for good.
    const std::string special = specialEntry(path, e->d_type, track);
    if (!special.empty()) LUMARO_WARNING(lcRecord) << "skipped " << path << ": not a regular file (" << special << ")";
    else if (track) addTrackFile(path);
  }
  notifyIfChanged();
}

void TrackListFutureImpl::stop() { endEnumeration(); }

void TrackListFutureImpl::notifyIfChanged() {
  if (version_ == notified_) return;
  notified_ = version_;
  notifyListeners(this);
}

void TrackListFutureImpl::addTrackFile(const std::string& path) {
  auto entry = std::find_if(tracks_.begin(), tracks_.end(), [&](const RecordTrackInfo& t) { return t.fn == path; });
  TrackFileRef f = openForRead(path);
  if (!f->connected()) return;
  ++version_;
  if (entry != tracks_.end()) {
    *entry = f->info();
    return;
  }
  auto same = std::find_if(tracks_.begin(), tracks_.end(),
                           [&](const RecordTrackInfo& t) { return t.track_uid == f->info().track_uid; });
  if (same == tracks_.end()) {
    tracks_.push_back(f->info());
    return;
  }
  const bool replace = preferTrackFile(f->info(), *same);
  duplicates_.push_back({replace ? same->fn : path, replace ? path : same->fn});
  LUMARO_WARNING(lcRecord) << "duplicate track file ignored: " << duplicates_.back().ignored
                           << " (the same track as " << duplicates_.back().kept << ")";
  if (replace) *same = f->info();
}

bool TrackListFutureImpl::renameTake(const UID& take, const std::string& newName) {
  bool ok = true;
  for (RecordTrackInfo& t : tracks_) {
    if (t.take_uid != take) continue;
    TrackFileRef f = openForRead(t.fn);
    if (!renameTrackFile(*f, newName)) ok = false;
    if (f->info().track_uid == t.track_uid) t = f->info();
  }
  ++version_;
  FutureHandle self = FutureHandle::share(this);
  notifyIfChanged();
  return ok;
}

bool TrackListFutureImpl::deleteTake(const UID& take) {
  bool ok = true;
  for (auto it = tracks_.begin(); it != tracks_.end();) {
    if (it->take_uid != take) {
      ++it;
      continue;
    }
    TrackFileRef f = openForRead(it->fn);
    if (!deleteTrackFiles(*f)) ok = false;
    it = tracks_.erase(it);
  }
  ++version_;
  FutureHandle self = FutureHandle::share(this);
  notifyIfChanged();
  return ok;
}

TrackListFutureImpl* existingTrackCatalogue() { return static_cast<TrackListFutureImpl*>(catalogue().get()); }

TrackListFutureImpl* trackCatalogueImpl() {
  const std::string dir = recordingsDir();
  TrackListFutureImpl* current = existingTrackCatalogue();
  if (!current || current->directory() != dir) {
    catalogue() = FutureHandle::adopt(new TrackListFutureImpl(dir));
    setTrackFileCreatedHook([](const std::string& path) {
      TrackListFutureImpl* c = existingTrackCatalogue();
      if (!c || path.compare(0, c->directory().size() + 1, c->directory() + "/") != 0) return;
      c->addTrackFile(path);
      FutureHandle self = FutureHandle::share(c);
      c->notifyIfChanged();
    });
  }
  return existingTrackCatalogue();
}

Future_<TrackList> trackCatalogue() { return Future_<TrackList>::share(trackCatalogueImpl()); }
