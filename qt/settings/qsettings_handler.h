#pragma once
// Scalar storage in the application's QSettings. Names become keys by
// replacing every character that is not a letter or digit with "_" and
// lower-casing, so "Firmware File", "firmware-file" and "FIRMWARE_FILE" all
// land on "firmware_file". Main thread only.

#include "qt/settings/scalar_storage_handler.h"

class QSettingsHandler : public ScalarStorageHandler {
 public:
  static std::string keyFor(const std::string& name);

  void storeBytes(const std::string& name, const std::vector<std::uint8_t>& value) override;
  void storeString(const std::string& name, const std::string& value) override;
  void storeBool(const std::string& name, bool value) override;
  void storeInt(const std::string& name, int value) override;

  bool loadBytes(const std::string& name, std::vector<std::uint8_t>& out) override;
  bool loadString(const std::string& name, std::string& out) override;
  bool loadBool(const std::string& name, bool& out) override;
  bool loadInt(const std::string& name, int& out) override;
};
