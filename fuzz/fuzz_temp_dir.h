#pragma once
// A private directory for harnesses that must hand their input to code that
// reads files; created on first use, removed with its contents at exit.

#include <string>

const std::string& fuzzTempDir();
// Writes `size` bytes to `path` (replacing it); false on failure.
bool writeFuzzFile(const std::string& path, const void* data, std::size_t size);
