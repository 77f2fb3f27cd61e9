/*
 * Keeps a list of pointers to live registrations, added on construction and removed on
 * destruction, and answers lookups by screen name and by track type.
 */
#include "qt/record/playback_screen_registry.h"

#include <algorithm>

namespace {
std::vector<const PlaybackScreenRegistration*>& registry() {
  // A function-local static, so registrations made by static constructors in other files find it
  // already constructed.
  static std::vector<const PlaybackScreenRegistration*> r;
  return r;
}
}  // namespace

PlaybackScreenRegistration::PlaybackScreenRegistration(std::string screenName, std::string title,
                                                       std::initializer_list<std::string> trackTypes)
    : screenName_(std::move(screenName)), title_(std::move(title)) {
  for (const std::string& t : trackTypes)
    if (!t.empty() && trackTypes_.size() < kMaxTrackTypes) trackTypes_.push_back(t);
  registry().push_back(this);
}

PlaybackScreenRegistration::~PlaybackScreenRegistration() {
  auto& r = registry();
  // Removal on destruction leaves no dangling pointer behind.
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

bool isPlaybackScreen(const std::string& screenName) {
  const auto& r = registry();
  return std::any_of(r.begin(), r.end(), [&](const auto* e) { return e->screenName() == screenName; });
}

std::vector<std::pair<std::string, std::string>> playbackScreensFor(const std::vector<std::string>& trackTypes) {
  std::vector<std::pair<std::string, std::string>> screens;
  for (const PlaybackScreenRegistration* e : registry()) {
    const auto& accepted = e->trackTypes();
    // Example: a request for {"images", "audio"} matches a registration that accepts only
    // {"images"}.
    const bool any = std::any_of(trackTypes.begin(), trackTypes.end(), [&](const std::string& t) {
      return std::find(accepted.begin(), accepted.end(), t) != accepted.end();
    });
    if (any) screens.emplace_back(e->screenName(), e->title());
  }
  return screens;
}
