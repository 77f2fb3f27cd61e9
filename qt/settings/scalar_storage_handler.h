#pragma once
// A small typed load/store interface with a replaceable backend. Bindings
// persist user choices through it by way of named storage delegates.

#include <cstdint>
#include <string>
#include <vector>

class ScalarStorageHandler {
 public:
  virtual ~ScalarStorageHandler() = default;

  virtual void storeBytes(const std::string& name, const std::vector<std::uint8_t>& value) = 0;
  virtual void storeString(const std::string& name, const std::string& value) = 0;
  virtual void storeBool(const std::string& name, bool value) = 0;
  virtual void storeInt(const std::string& name, int value) = 0;

  // A load returns false and leaves `out` untouched when the name is absent.
  virtual bool loadBytes(const std::string& name, std::vector<std::uint8_t>& out) = 0;
  virtual bool loadString(const std::string& name, std::string& out) = 0;
  virtual bool loadBool(const std::string& name, bool& out) = 0;
  virtual bool loadInt(const std::string& name, int& out) = 0;
};
