#include <gtest/gtest.h>

#include <QSettings>
#include <string>
#include <vector>

#include "core/async/function_future.h"
#include "core/async/value_future.h"
#include "core/settings/settings_future.h"

namespace {

// Counts the notifications of a future.
class NotifyCounter {
 public:
  explicit NotifyCounter(const FutureHandle& f)
      : watch_(functionFuture({f}, [this]() { ++count_; }, false)) {}
  int count() const { return count_; }

 private:
  int count_ = 0;
  Future_<void> watch_;
};

void set(const Future_<int>& f, int v) { static_cast<ValueFutureImpl<int>*>(f.get())->setValue(v); }

QVariant stored(const char* key) { return QSettings().value(key); }

TEST(SettingsFuture, FuturesOfOneKeyShareChangesAndWriteOnce) {
  Future_<int> a = settingsFuture<int>("shared_key", 3);
  Future_<int> b = settingsFuture<int>("shared_key", 3);
  NotifyCounter storedNotes(storedSettingsFuture<int>("shared_key"));
  NotifyCounter bNotes(b);
  std::vector<int> seenByB;
  Future_<int> c = settingsFuture<int>("shared_key", 3, [&](const int& v) { seenByB.push_back(v); });

  set(a, 8);

  EXPECT_EQ(b.value(), 8);
  EXPECT_EQ(c.value(), 8);
  EXPECT_EQ(bNotes.count(), 1);
  // One direct write: the followers taking over the value write nothing.
  EXPECT_EQ(storedNotes.count(), 1);
  EXPECT_EQ(stored("shared_key").toInt(), 8);
  EXPECT_EQ(seenByB, std::vector<int>{8});

  // The echo into the writer and a repeated equal value stay silent.
  set(b, 8);
  EXPECT_EQ(storedNotes.count(), 1);
}

TEST(SettingsFuture, DefaultIsNotWrittenUntilChanged) {
  Future_<std::string> f = settingsFuture<std::string>("default_take_name", "Untitled");
  ASSERT_TRUE(f.isReady());
  EXPECT_EQ(f.value(), "Untitled");
  EXPECT_FALSE(QSettings().contains("default_take_name"));

  static_cast<ValueFutureImpl<std::string>*>(f.get())->setValue("Take \xc3\xa9t\xc3\xa9");
  EXPECT_EQ(stored("default_take_name").toString(), QString::fromUtf8("Take \xc3\xa9t\xc3\xa9"));
}

TEST(SettingsFuture, LiveStoredValueWinsOverTheStore) {
  Future_<int> a = settingsFuture<int>("speed", 2);
  set(a, 5);
  // Someone else changes the store behind the live futures' back.
  QSettings().setValue("speed", 1);
  Future_<int> b = settingsFuture<int>("speed", 2);
  EXPECT_EQ(b.value(), 5);

  // Once every future of the key is gone, the store is read again.
  a.clear();
  b.clear();
  EXPECT_FALSE(storedSettingsFuture<int>("speed"));
  EXPECT_EQ(settingsFuture<int>("speed", 2).value(), 1);
}

TEST(SettingsFuture, DirectWriteNotifiesWithoutEqualityCheck) {
  Future_<bool> f = settingsFuture<bool>("pano_blending_enabled", true);
  NotifyCounter storedNotes(storedSettingsFuture<bool>("pano_blending_enabled"));
  NotifyCounter fNotes(f);

  writeSetting<bool>("pano_blending_enabled", false);
  EXPECT_FALSE(f.value());
  EXPECT_EQ(fNotes.count(), 1);
  writeSetting<bool>("pano_blending_enabled", false);
  EXPECT_EQ(storedNotes.count(), 2);
  EXPECT_EQ(fNotes.count(), 1);  // the follower's own check stops the repeat
  EXPECT_FALSE(stored("pano_blending_enabled").toBool());

  // Without a live future the key is still written.
  writeSetting<int>("nobody_listens", 12);
  EXPECT_EQ(stored("nobody_listens").toInt(), 12);
}

TEST(SettingsFuture, UidKeepsItsTextForm) {
  const UID take = UID::fromText("take one");
  Future_<UID> unset = settingsFuture<UID>("playback_recording", UID());
  EXPECT_EQ(unset.value(), UID());

  static_cast<ValueFutureImpl<UID>*>(unset.get())->setValue(take);
  EXPECT_EQ(stored("playback_recording").toString().toStdString(), take.toString());
  unset.clear();
  EXPECT_EQ(settingsFuture<UID>("playback_recording", UID()).value(), take);
}

TEST(SettingsFuture, UnconvertibleStoredValuesGiveZero) {
  QSettings().setValue("bad_int", "twelve");
  QSettings().setValue("bad_uid", "not hex at all");
  EXPECT_EQ(settingsFuture<int>("bad_int", 7).value(), 0);
  std::array<std::uint8_t, 16> zero{};
  EXPECT_EQ(settingsFuture<UID>("bad_uid", UID()).value(), UID::fromBytes(zero));
}

TEST(SettingsFuture, KeysOfDifferentTypesAreSeparate) {
  Future_<int> i = settingsFuture<int>("typed", 1);
  Future_<std::string> s = settingsFuture<std::string>("typed", "1");
  set(i, 4);
  EXPECT_EQ(s.value(), "1");  // the string future has its own stored future
}

}  // namespace
