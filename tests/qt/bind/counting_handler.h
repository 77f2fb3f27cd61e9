/*
 * An in-memory ScalarStorageHandler for tests. Each string, bool or int store updates a map and
 * appends a "name=value" line to stores. Loads read the maps back and report false for an unknown
 * name. Tests read stores to see which values a binding wrote, and in what order.
 */
#pragma once
// A storage handler that keeps values in memory and records every store, to
// see exactly what a binding hands to its storage delegates.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "qt/settings/scalar_storage_handler.h"

class CountingHandler : public ScalarStorageHandler {
 public:
  void storeBytes(const std::string&, const std::vector<std::uint8_t>&) override {}
  void storeString(const std::string& n, const std::string& v) override {
    strings[n] = v;
    stores.push_back(n + "=" + v);
  }
  void storeBool(const std::string& n, bool v) override {
    // Bools share the ints map as 0 or 1. So loadBool and loadInt both see a bool stored under the
    // same name, and a preset ints entry can seed either one.
    ints[n] = v;
    stores.push_back(n + "=" + (v ? "true" : "false"));
  }
  void storeInt(const std::string& n, int v) override {
    ints[n] = v;
    stores.push_back(n + "=" + std::to_string(v));
  }
  bool loadBytes(const std::string&, std::vector<std::uint8_t>&) override { return false; }
  bool loadString(const std::string& n, std::string& out) override { return find(strings, n, out); }
  bool loadBool(const std::string& n, bool& out) override {
    int v = 0;
    if (!find(ints, n, v)) return false;
    out = v != 0;
    return true;
  }
  bool loadInt(const std::string& n, int& out) override { return find(ints, n, out); }

  std::vector<std::string> stores;  // "name=value" per store, in order
  std::map<std::string, int> ints;
  std::map<std::string, std::string> strings;

 private:
  template <class M, class V>
  static bool find(const M& m, const std::string& n, V& out) {
    auto it = m.find(n);
    if (it == m.end()) return false;
    out = it->second;
    return true;
  }
};
