// The simulated camera's memory files: created whole and shared by processes
// that start together; a damaged one is moved aside.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "core/usb/sim/sim_file_store.h"
#include "tests/support/temp_home.h"

namespace {

constexpr std::size_t kSize = 32768;

// A fresh memory that takes its time, as a slow disk or a busy machine
// makes it: long enough for every other starter to look at the file.
void slowFresh(std::vector<std::uint8_t>& bytes) {
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(i * 7);
}

// Each store opens the folder and the file on its own, as another process
// would: the folder lock keeps them apart just the same.
TEST(SimFileStore, StartersAtOnceShareOneFileAndMoveNothingAside) {
  const std::string path = testHome() + "/sim/CAM.eeprom";
  std::vector<std::unique_ptr<SimFileStore>> stores(6);
  std::vector<std::thread> starters;
  for (auto& store : stores) starters.emplace_back([&] { store = std::make_unique<SimFileStore>(path, kSize, slowFresh); });
  for (std::thread& t : starters) t.join();

  EXPECT_FALSE(std::filesystem::exists(path + ".bad"));
  EXPECT_EQ(std::filesystem::file_size(path), kSize);
  for (const auto& entry : std::filesystem::directory_iterator(testHome() + "/sim"))
    EXPECT_EQ(entry.path().filename(), "CAM.eeprom") << "no temporary left";
  // What one writes, the file holds for the next start.
  const std::uint8_t mark[] = {0xAB, 0xCD};
  stores[3]->write(100, mark, 2);
  stores.clear();
  SimFileStore again(path, kSize, [](std::vector<std::uint8_t>&) { ADD_FAILURE() << "started afresh"; });
  EXPECT_EQ(again.data()[100], 0xAB);
  EXPECT_EQ(again.data()[5], 35);
}

TEST(SimFileStore, AFileOfTheWrongSizeIsMovedAsideAndStartedAfresh) {
  const std::string path = testHome() + "/sim/CAM.flash";
  std::filesystem::create_directories(testHome() + "/sim");
  std::ofstream(path) << "short";
  SimFileStore store(path, kSize, slowFresh);
  EXPECT_EQ(std::filesystem::file_size(path + ".bad"), 5u);
  EXPECT_EQ(std::filesystem::file_size(path), kSize);
  EXPECT_EQ(store.data()[1], 7);
}

}  // namespace
