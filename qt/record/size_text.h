#pragma once
// Byte counts as the status line shows them: "1.5 GB", "2.0 KB", "1000 B".

#include <cstdint>
#include <string>

// Above 1073741824 bytes in GB, above 1048576 in MB, above 1024 in KB, all
// with one decimal; otherwise the count in B. The comparisons are strict, so
// exactly 1073741824 bytes are "1024.0 MB".
std::string sizeText(std::uint64_t bytes);
