#pragma once
// Constants shared by recording and playback.

#include <cstdint>

struct RecordConstants {
  enum PlayState : std::int32_t {
    Playing = 0,
    Paused = 1,
    Stopped = 2,
  };
};
