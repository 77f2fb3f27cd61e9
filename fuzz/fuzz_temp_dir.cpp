/*
 * Makes one private directory under the system temporary path on first use, removes it with its
 * contents at exit, and writes whole buffers to files.
 */
#include "fuzz/fuzz_temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

const std::string& fuzzTempDir() {
  // Never destroyed: the removal at exit still needs the name.
  static const std::string* dir = [] {
    auto* made = new std::string((std::filesystem::temp_directory_path() / "lumaro-fuzz-XXXXXX").string());
    // mkdtemp fills in the XXXXXX in place; if the directory cannot be made, the program aborts.
    if (!::mkdtemp(made->data())) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(fuzzTempDir(), ec);
    });
    return made;
  }();
  return *dir;
}

bool writeFuzzFile(const std::string& path, const void* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  // The file is closed even after a short write, and the result is false if either the write or
  // the close failed.
  return std::fclose(f) == 0 && ok;
}
