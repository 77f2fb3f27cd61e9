/*
 * Keeps the words after the program name as pairs in a map, argv[1] naming argv[2], argv[3] naming
 * argv[4] and so on; an odd last word is dropped and a repeated name keeps its last value. Lookups
 * return the fallback for an absent name, and integer and real throw as std::stoi and std::stod do
 * on text that is no number.
 */
#pragma once
// "--name value" pairs from a measurement program's command line, and the
// seconds of a steady-clock span.

#include <chrono>
#include <map>
#include <string>

class BenchOptions {
 public:
  BenchOptions(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; i += 2) values_[argv[i]] = argv[i + 1];
  }
  int integer(const std::string& name, int fallback) const {
    auto it = values_.find(name);
    return it == values_.end() ? fallback : std::stoi(it->second);
  }
  double real(const std::string& name, double fallback) const {
    auto it = values_.find(name);
    return it == values_.end() ? fallback : std::stod(it->second);
  }
  std::string text(const std::string& name, const std::string& fallback) const {
    auto it = values_.find(name);
    return it == values_.end() ? fallback : it->second;
  }

 private:
  std::map<std::string, std::string> values_;
};

// Converts a steady-clock span to seconds as a double, e.g. 1500 ms gives 1.5.
inline double secondsOf(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }
