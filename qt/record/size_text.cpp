/*
 * Formats a byte count with one decimal in the first unit it strictly exceeds, else as whole
 * bytes.
 */
#include "qt/record/size_text.h"

#include <cstdio>

std::string sizeText(std::uint64_t bytes) {
  struct Unit {
    std::uint64_t size;
    const char* name;
  };
  static const Unit kUnits[] = {{1073741824, "GB"}, {1048576, "MB"}, {1024, "KB"}};
  char text[64];
  for (const Unit& u : kUnits) {
    // 1,572,864 bytes is not above 1073741824 but is above 1048576, giving "1.5 MB".
    if (bytes > u.size) {
      std::snprintf(text, sizeof text, "%.1f %s", double(bytes) / double(u.size), u.name);
      return text;
    }
  }
  std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
  return text;
}
