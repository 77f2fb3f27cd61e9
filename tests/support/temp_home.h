#pragma once
// Gives every test its own empty HOME (settings, documents, recordings), so
// tests never see each other or the user's files.

#include <string>

class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string oldHome_;
};

// The HOME of the running test.
const std::string& testHome();
// Installs the per-test HOME listener into GoogleTest.
void installTempHomeListener();
