/*
 * Copies the text byte by byte, replacing control bytes with backslash escapes.
 */
#include "cli/line_text.h"

#include <cstdio>

std::string escapedForLine(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        // Other control bytes and 0x7f become \xHH; bytes from 0x80 up pass through.
        if (byte < 0x20 || byte == 0x7f) {
          // Room for the backslash, the x, two digits and the terminator.
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02x", byte);
          out += hex;
        } else {
          out += c;
        }
    }
  }
  return out;
}
