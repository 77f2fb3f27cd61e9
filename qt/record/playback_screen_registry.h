#pragma once
// Which screens can play which kinds of track. Each playback screen
// registers itself with a static PlaybackScreenRegistration next to its
// screen factory:
//
//   PlaybackScreenRegistration playback("panoplayback", "multiimage playback", {"images"});
//
// The recording list asks it which screen opens a take. Main thread only,
// apart from registration during static construction.

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class PlaybackScreenRegistration {
 public:
  // Up to six track types; empty names are not stored.
  PlaybackScreenRegistration(std::string screenName, std::string title, std::initializer_list<std::string> trackTypes);
  ~PlaybackScreenRegistration();
  PlaybackScreenRegistration(const PlaybackScreenRegistration&) = delete;
  PlaybackScreenRegistration& operator=(const PlaybackScreenRegistration&) = delete;

  const std::string& screenName() const { return screenName_; }
  const std::string& title() const { return title_; }
  const std::vector<std::string>& trackTypes() const { return trackTypes_; }

  static constexpr std::size_t kMaxTrackTypes = 6;

 private:
  std::string screenName_;
  std::string title_;
  std::vector<std::string> trackTypes_;
};

// Whether a playback screen is registered under `screenName`.
bool isPlaybackScreen(const std::string& screenName);
// (screen name, title) of every registration accepting any of `trackTypes`,
// in registration order.
std::vector<std::pair<std::string, std::string>> playbackScreensFor(const std::vector<std::string>& trackTypes);
