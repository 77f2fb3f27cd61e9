#pragma once
// The track catalogue: one future listing the description of every track
// file in the recordings directory. Takes are the sets of tracks sharing a
// take_uid; there is no other index. Main thread only.

#include <dirent.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/async/future.h"
#include "core/async/uid.h"
#include "core/record/record_track_info.h"
#include "core/record/track_duplicates.h"

using TrackList = std::vector<RecordTrackInfo>;

class TrackListFutureImpl : public FutureImpl {
 public:
  // Starts enumerating `dir`, five entries per scheduler step.
  explicit TrackListFutureImpl(std::string dir);
  ~TrackListFutureImpl() override;

  void poll() override;
  void stop() override;
  bool isReady() const override { return true; }
  void* value() override { return &tracks_; }

  const std::string& directory() const { return dir_; }
  const TrackList& tracks() const { return tracks_; }
  bool enumerating() const { return dirHandle_ != nullptr; }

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
  void endEnumeration();

  std::string dir_;
  DIR* dirHandle_ = nullptr;
  TrackList tracks_;
  std::vector<DuplicateTrackFile> duplicates_;
  std::uint64_t version_ = 1;
  std::uint64_t notified_ = 1;
};

// The process-wide catalogue of the current recordings directory, created
// on first use (and anew when the directory has changed since).
Future_<TrackList> trackCatalogue();
TrackListFutureImpl* trackCatalogueImpl();
// The catalogue if it exists, else null (the recorder tells it of new files).
TrackListFutureImpl* existingTrackCatalogue();
