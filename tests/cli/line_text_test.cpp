// Names inside one-line outputs: escaped so that they neither break the line
// nor a tab-separated field, and so that the escape itself reads back.
#include <gtest/gtest.h>

#include "cli/line_text.h"

TEST(LineText, ControlBytesAreEscapedOtherBytesKept) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"Lab run (2)", "Lab run (2)"},
      {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {"back\\slash\\n", "back\\\\slash\\\\n"},  // a literal "\n" stays told apart
      {std::string("nul\0esc\x1b" "del\x7f", 12), "nul\\x00esc\\x1bdel\\x7f"},
      {"Caf\xc3\xa9 \xe6\x97\xa5", "Caf\xc3\xa9 \xe6\x97\xa5"},  // UTF-8 untouched
  };
  for (const auto& c : cases) EXPECT_EQ(escapedForLine(c.in), c.out) << c.in;
}
