// UID text arrives in settings and take files: any text parses without
// error, and the text form of the result parses back to the same UID.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/async/uid.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const UID u = UID::parse(text);
  const std::string form = u.toString();
  if (form.size() != 32) std::abort();
  if (UID::parse(form) != u) std::abort();
  // The parse of a text that is already a full text form is exact.
  if (text.size() >= 32 && text.compare(0, 32, form) == 0 && UID::parse(text.substr(0, 32)) != u) std::abort();
  return 0;
}
