#pragma once
// Collects everything written to std::cerr while it lives, so tests can read
// the diagnostic lines that the code under test writes.

#include <iostream>
#include <sstream>
#include <string>

class CerrCapture {
 public:
  CerrCapture() : old_(std::cerr.rdbuf(buf_.rdbuf())) {}
  ~CerrCapture() { std::cerr.rdbuf(old_); }
  CerrCapture(const CerrCapture&) = delete;
  CerrCapture& operator=(const CerrCapture&) = delete;

  std::string text() const { return buf_.str(); }
  void clear() { buf_.str(std::string()); }

 private:
  std::ostringstream buf_;
  std::streambuf* old_;
};
