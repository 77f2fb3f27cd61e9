// Names of exported files: the S(x) rule, the directory layout, and names
// from take files that try to leave the output directory.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/export/export_paths.h"
#include "core/export/exports_dir.h"
#include "core/export/record_export_target.h"
#include "tests/support/log_capture.h"
#include "tests/support/pump.h"
#include "tests/support/temp_home.h"

namespace {

// Every track gets the take UID made from "take", so each expected path can be written with t;
// fields not set here keep their defaults.
RecordTrackInfo track(const std::string& take, const std::string& type, const std::string& name) {
  RecordTrackInfo t;
  t.take_uid = UID::fromText("take");
  t.take_name = take;
  t.track_type = type;
  t.track_name = name;
  return t;
}

}  // namespace

TEST(ExportPaths, ImageFileNames) {
  const std::string t = UID::fromText("take").toString();
  struct Case {
    RecordTrackInfo track;
    int region;
    std::int32_t index;
    std::string ext;
    std::string expected;
  };
  // Region -1 adds nothing to the folder name, while a region number is appended after the track
  // name: "images", "cam 1" and region 3 give "images-cam_1-3". Index -1 prints as 4294967295,
  // that is 2^32 - 1. In the long row the take folder keeps 222 n's, and 222 plus "-" plus the
  // 32-character UID makes 255 bytes; the second folder is 253 k's plus "-3", also 255.
  const Case cases[] = {
      {track("Lab run", "images", ""), -1, 42, ".png", "Lab_run-" + t + "/images/42.png"},
      {track("Lab run", "images", "cam 1"), 3, 42, ".png", "Lab_run-" + t + "/images-cam_1-3/42.png"},
      {track("Lab run", "images", ""), 0, 7, ".jpg", "Lab_run-" + t + "/images-0/7.jpg"},
      // Names that try to climb out or hide: every slash and dot becomes "_".
      {track("../../etc", "a/b", ".."), -1, 1, ".png", "______etc-" + t + "/a_b-__/1.png"},
      {track("/abs", ".", "x/../y"), -1, 1, ".png", "_abs-" + t + "/_-x____y/1.png"},
      // Empty names leave empty parts: "//" is one level, still inside. No
      // name starts with "-".
      {track("", "", ""), -1, 0, ".png", t + "//0.png"},
      // A negative index is written as the unsigned number.
      {track("T", "images", ""), -1, -1, ".png", "T-" + t + "/images/4294967295.png"},
      // One "_" per character, multi-byte ones included.
      {track("K\xC3\xA4se", "images", ""), -1, 5, ".png", "K_se-" + t + "/images/5.png"},
      {track("\xE6\x97\xA5\xF0\x9F\x93\xB7", "cam \xE2\x91\xA0", ""), 2, 5, ".jpg",
       "__-" + t + "/cam__-2/5.jpg"},
      // Folder names fit a file name (255 bytes) by shortening the names.
      {track(std::string(300, 'n'), std::string(300, 'k'), "x"), 3, 5, ".jpg",
       std::string(255 - 33, 'n') + "-" + t + "/" + std::string(253, 'k') + "-3/5.jpg"},
  };
  // Each expected path is checked two more ways: staysInside must accept it, and once it is joined
  // to /out and normalised it must still begin with "/out/".
  for (const Case& c : cases) {
    const std::string path = imageExportPath(c.track, c.region, c.index, c.ext);
    EXPECT_EQ(path, c.expected);
    EXPECT_TRUE(staysInside(path)) << path;
    const auto full = (std::filesystem::path("/out") / path).lexically_normal().string();
    EXPECT_EQ(full.rfind("/out/", 0), 0u) << full;
  }
}

// Video names join the take name, the track type and the track name or region with "-" inside the
// take folder; with no take name the file is just the type. In the long case, 251 n's plus ".mp4"
// make 255 bytes.
TEST(ExportPaths, VideoFilesAreNamedAfterTheirTake) {
  const std::string t = UID::fromText("take").toString();
  EXPECT_EQ(videoExportName(track("Lab run", "images", "pano"), -1, ".mp4"), "Lab_run-" + t + "/Lab_run-images-pano.mp4");
  EXPECT_EQ(videoExportName(track("Lab run", "images", ""), 2, ".mkv"), "Lab_run-" + t + "/Lab_run-images-2.mkv");
  EXPECT_EQ(videoExportName(track("", "images", ""), -1, ".mkv"), t + "/images.mkv");
  const std::string longest = videoExportName(track(std::string(300, 'n'), "images", ""), -1, ".mp4");
  EXPECT_EQ(longest.substr(longest.find('/') + 1), std::string(251, 'n') + ".mp4");
}

// Refused: an empty path, an absolute path and any path with a "." or ".." component. Accepted:
// dots inside a component and the empty component that "//" makes.
TEST(ExportPaths, OnlyPathsBelowTheBaseStayInside) {
  const std::pair<std::string, bool> cases[] = {
      {"a/b/1.png", true}, {"a.b/c..d/1.png", true}, {"", false},        {"/etc/x", false},
      {"../x", false},     {"a/../../x", false},     {"./x", false},     {"a//x", true},
      {"a/.", false},      {"a/..", false},            {"..", false},      {".", false},
  };
  for (const auto& c : cases) EXPECT_EQ(staysInside(c.first), c.second) << c.first;
}

// failures() counts per target, so the second target starts again at zero; each block ends, and
// its target is gone, before the files are checked.
TEST(ExportPaths, TheTargetRefusesPathsThatLeaveItsDirectory) {
  const std::string base = testHome() + "/out";
  auto bytes = std::make_shared<RecordExportBuffer_vector_uchar>(std::vector<unsigned char>{1, 2, 3});
  LogCapture log;
  {
    RecordExportTarget target(base);
    target.writeFile("a/ok.bin", false, bytes);
    target.writeFile("../escaped.bin", false, bytes);
    EXPECT_EQ(target.failures(), 1);
  }
  {
    RecordExportTarget target(base);
    target.writeFile("/tmp/escaped.bin", false, bytes);
    EXPECT_EQ(target.failures(), 1);
  }
  EXPECT_FALSE(std::filesystem::exists(testHome() + "/escaped.bin"));
  EXPECT_FALSE(std::filesystem::exists("/tmp/escaped.bin"));
  EXPECT_TRUE(std::filesystem::exists(base + "/a/ok.bin"));
  EXPECT_NE(log.text().find("export: refusing a path outside the output directory: ../escaped.bin"),
            std::string::npos);
}

// Setting an empty directory restores the default under the home's Documents; doing this at the
// end also leaves the default in place for later tests.
TEST(ExportPaths, ExportsDirectoryFollowsTheDocumentsUntilFixed) {
  EXPECT_EQ(exportsDir(), testHome() + "/Documents/Ardix/Exports");
  setExportsDir("/somewhere/else");
  EXPECT_EQ(exportsDir(), "/somewhere/else");
  setExportsDir("");
  EXPECT_EQ(exportsDir(), testHome() + "/Documents/Ardix/Exports");
}
