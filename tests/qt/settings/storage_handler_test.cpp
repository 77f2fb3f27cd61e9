/*
 * Tests QSettingsHandler's name-to-key normalisation, its per-type round trips, and that failed
 * loads leave their outputs untouched. Then it checks the storage stack: a delegate made by
 * storageDelegate stays bound to the handler that was current when it was created, and a
 * StorageHandlerScope swaps the current handler only for its lifetime. MemoryHandler records
 * writes in maps so the test can tell the handlers apart.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <memory>
#include <string>
#include <vector>

#include "qt/settings/qsettings_handler.h"
#include "qt/settings/scalar_storage_delegate.h"
#include "qt/settings/storage_stack.h"

namespace {

// keyFor lowercases the name and turns spaces, hyphens and slashes into underscores, so "color
// raw/1k" becomes "color_raw_1k". An empty name stays empty.
TEST(QSettingsHandler, NamesBecomeNormalisedKeys) {
  const struct {
    const char* name;
    const char* key;
  } cases[] = {
      {"Firmware File", "firmware_file"}, {"firmware-file", "firmware_file"},
      {"FIRMWARE_FILE", "firmware_file"}, {"color raw/1k", "color_raw_1k"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(QSettingsHandler::keyFor(c.name), c.key) << c.name;

  QSettingsHandler h;
  // The value is stored under one spelling and loaded under another; both normalise to
  // "firmware_file", which the raw QSettings read confirms.
  h.storeString("Firmware File", "/tmp/a.kfx");
  std::string out;
  ASSERT_TRUE(h.loadString("firmware-file", out));
  EXPECT_EQ(out, "/tmp/a.kfx");
  EXPECT_EQ(QSettings().value("firmware_file").toString(), "/tmp/a.kfx");
}

TEST(QSettingsHandler, StoresAndLoadsEachType) {
  QSettingsHandler h;
  // Includes bytes above 0x7F to check they survive the round trip.
  const std::vector<std::uint8_t> bytes{0, 1, 0xFE, 0xFF};
  h.storeBytes("geometry", bytes);
  h.storeBool("flag", true);
  h.storeInt("count", -17);

  std::vector<std::uint8_t> b;
  bool flag = false;
  int count = 0;
  ASSERT_TRUE(h.loadBytes("geometry", b));
  ASSERT_TRUE(h.loadBool("flag", flag));
  ASSERT_TRUE(h.loadInt("count", count));
  EXPECT_EQ(b, bytes);
  EXPECT_TRUE(flag);
  EXPECT_EQ(count, -17);
}

// Every loader returns false for an absent name and must not overwrite its output argument.
TEST(QSettingsHandler, AbsentNamesLeaveTheOutputAlone) {
  QSettingsHandler h;
  int i = 5;
  bool f = true;
  std::string s = "keep";
  std::vector<std::uint8_t> b{9};
  EXPECT_FALSE(h.loadInt("absent", i));
  EXPECT_FALSE(h.loadBool("absent", f));
  EXPECT_FALSE(h.loadString("absent", s));
  EXPECT_FALSE(h.loadBytes("absent", b));
  EXPECT_EQ(i, 5);
  EXPECT_TRUE(f);
  EXPECT_EQ(s, "keep");
  EXPECT_EQ(b, std::vector<std::uint8_t>{9});
}

// Keeps values in memory, to tell which handler a delegate uses.
class MemoryHandler : public ScalarStorageHandler {
 public:
  void storeBytes(const std::string&, const std::vector<std::uint8_t>&) override {}
  void storeString(const std::string& n, const std::string& v) override { strings[n] = v; }
  void storeBool(const std::string&, bool) override {}
  void storeInt(const std::string& n, int v) override { ints[n] = v; }
  bool loadBytes(const std::string&, std::vector<std::uint8_t>&) override { return false; }
  bool loadString(const std::string&, std::string&) override { return false; }
  bool loadBool(const std::string&, bool&) override { return false; }
  // loadInt is the only loader here that finds values. It looks up the raw name, not a normalised
  // key.
  bool loadInt(const std::string& n, int& out) override {
    auto it = ints.find(n);
    if (it == ints.end()) return false;
    out = it->second;
    return true;
  }
  // Keyed by the name exactly as passed, so "Sort Mode" is looked up below with its space.
  std::map<std::string, int> ints;
  std::map<std::string, std::string> strings;
};

TEST(StorageStack, DelegatesKeepTheHandlerCurrentAtCreation) {
  // The first call makes a QSettingsHandler; later calls outside any scope return that same
  // pointer.
  auto lazy = currentStorageHandler();
  ASSERT_TRUE(std::dynamic_pointer_cast<QSettingsHandler>(lazy));
  EXPECT_EQ(currentStorageHandler(), lazy);

  Delegate inSettings = storageDelegate<int>("Sort Mode");
  auto memory = std::make_shared<MemoryHandler>();
  Delegate inMemory;
  {
    StorageHandlerScope scope(memory);
    EXPECT_EQ(currentStorageHandler(), memory);
    inMemory = storageDelegate<int>("Sort Mode");
  }
  EXPECT_EQ(currentStorageHandler(), lazy);

  const int one = 1, two = 2;
  inSettings->notify(&one);
  inMemory->notify(&two);
  // The settings delegate wrote to the normalised key "sort_mode", while the memory handler kept
  // the raw name.
  EXPECT_EQ(QSettings().value("sort_mode").toInt(), 1);
  EXPECT_EQ(memory->ints.at("Sort Mode"), 2);

  int loaded = -1;
  inMemory->load(&loaded);
  EXPECT_EQ(loaded, 2);
  // A load of a name never stored leaves `loaded` at 2.
  Delegate missing = storageDelegate<int>("never stored");
  missing->load(&loaded);
  EXPECT_EQ(loaded, 2);
  // name() reports the delegate's value type, not the stored name.
  EXPECT_EQ(inSettings->name(), "int");
}

}  // namespace
