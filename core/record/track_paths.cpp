#include "core/record/track_paths.h"

#include <cctype>

#include "core/record/file_system.h"
#include "core/record/recordings_dir.h"

namespace {

bool isAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string sanitize(const std::string& in) {
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (isAsciiAlnum(c) || c == '-') {
      out += c;
    } else if (isSpace(c) && (i == 0 || !isSpace(in[i - 1]))) {
      out += ' ';
    }
  }
  return out;
}

}  // namespace

std::string trackBaseName(const RecordTrackInfo& info) {
  std::string name = info.take_name;
  const std::size_t paren = name.find('(');
  if (paren != std::string::npos) name.erase(paren);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
  std::string rest;
  if (!info.track_name.empty()) rest += "-" + info.track_name;
  const std::string uid = "-" + info.track_uid.toString();
  // The rest starts with "-", so the two halves sanitise as the whole would.
  std::string head = sanitize(name);
  std::string tail = sanitize(rest);
  // Long names are shortened, never refused: the take name's part first,
  // then the track name's; the track UID keeps the name unique. Sanitised
  // names are ASCII, so any cut falls between characters.
  const std::size_t limit = kMaxTrackBaseNameBytes - uid.size();
  if (head.size() + tail.size() > limit) {
    head.resize(tail.size() < limit ? limit - tail.size() : 0);
    while (!head.empty() && head.back() == ' ') head.pop_back();
  }
  if (tail.size() > limit) tail.resize(limit);
  // A file name that starts with "-" reads as an option to the tools a user
  // points at it (rm, cp, sqlite3). The UID's hex digits always remain.
  std::string base = head + tail + uid;
  base.erase(0, base.find_first_not_of('-'));
  return base;
}

std::string trackPath(const RecordTrackInfo& info) {
  const std::string dir = recordingsDir();
  makeDirectories(dir);
  return dir + "/" + trackBaseName(info) + ".rec";
}

std::string auxPath(const std::string& trackFile, int number) {
  const std::size_t slash = trackFile.rfind('/');
  const std::size_t dot = trackFile.rfind('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? trackFile.substr(0, dot) : trackFile) + ".aux" + std::to_string(number);
}
