/*
 * Formats calibration values and camera text for lumaro-cli output. seamValuesText names values by
 * their position, and printCalibRecord calls it once per preset with that preset's values read
 * from the record by index.
 */
#include "cli/calib_text.h"

#include <cstdio>

#include "core/camera/calib_record.h"

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    // Quote and backslash get a backslash; other bytes outside 0x20..0x7E become \xNN, e.g. a
    // newline becomes \x0a, which fits hex with its terminator.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out + "\"";
}

std::string seamValuesText(const std::vector<int>& values) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out += ' ';
    // Position i is seam i/2, x when even, so index 3 gives "s1y=".
    out += "s" + std::to_string(i / 2) + (i % 2 ? "y=" : "x=") + std::to_string(values[i]);
  }
  return out;
}

void printCalibRecord(std::ostream& out, const PanoCalibRecord& record) {
  out << "active preset: " << record.active();
  // Printed only when storedActive(), taken as an int, differs from active().
  if (int(record.storedActive()) != record.active()) out << " (stored as " << record.storedActive() << ")";
  out << "\n";
  for (int p = 0; p < PanoCalibRecord::kPresets; ++p) {
    std::vector<int> values;
    for (int i = 0; i < PanoCalibRecord::kValuesPerPreset; ++i) values.push_back(record.value(p, i));
    out << "preset " << p << ": " << seamValuesText(values) << (p == record.active() ? " (active)" : "") << "\n";
  }
}
