#pragma once
// The display's colour settings as they are stored: the raw-output switch
// and six values in thousandths. The same values drive the GPU stage of the
// display and the CPU stage of exports, so an exported picture looks like the
// screen.

inline constexpr const char kColorRawKey[] = "color_raw";
inline constexpr const char kColorBlackLevelKey[] = "color_black_level1k";
inline constexpr const char kColorBrightnessKey[] = "color_brightness1k";
inline constexpr const char kColorGammaKey[] = "color_gamma1k";
inline constexpr const char kColorRedKey[] = "color_red_adjust1k";
inline constexpr const char kColorGreenKey[] = "color_green_adjust1k";
inline constexpr const char kColorBlueKey[] = "color_blue_adjust1k";

inline constexpr bool kColorRawDefault = false;
inline constexpr int kColorBlackLevelDefault = 20;
inline constexpr int kColorBrightnessDefault = 1970;
inline constexpr int kColorGammaDefault = 1000;
inline constexpr int kColorRedDefault = 1177;
inline constexpr int kColorGreenDefault = 1268;
inline constexpr int kColorBlueDefault = 1645;

struct ColorParams {
  bool raw = kColorRawDefault;                    // the mosaic itself, no colour stage
  int blackLevel1k = kColorBlackLevelDefault;     // subtracted, in thousandths of full scale
  int brightness1k = kColorBrightnessDefault;     // gain after the gamma curve
  int gamma1k = kColorGammaDefault;               // gamma exponent
  int red1k = kColorRedDefault;                   // per-channel balance
  int green1k = kColorGreenDefault;
  int blue1k = kColorBlueDefault;

  bool operator==(const ColorParams& o) const {
    return raw == o.raw && blackLevel1k == o.blackLevel1k && brightness1k == o.brightness1k &&
           gamma1k == o.gamma1k && red1k == o.red1k && green1k == o.green1k && blue1k == o.blue1k;
  }
  bool operator!=(const ColorParams& o) const { return !(*this == o); }
};

// A value in thousandths as the colour stages use it (single precision, as
// the shader receives it).
inline float fromThousandths(int value) { return float(value) / 1000.0f; }

// The six integer settings: key and field, for code that stores or passes
// them one by one.
struct ColorIntSetting {
  const char* key;
  int ColorParams::*field;
};
inline constexpr ColorIntSetting kColorIntSettings[] = {
    {kColorBlackLevelKey, &ColorParams::blackLevel1k}, {kColorBrightnessKey, &ColorParams::brightness1k},
    {kColorGammaKey, &ColorParams::gamma1k},           {kColorRedKey, &ColorParams::red1k},
    {kColorGreenKey, &ColorParams::green1k},           {kColorBlueKey, &ColorParams::blue1k},
};
