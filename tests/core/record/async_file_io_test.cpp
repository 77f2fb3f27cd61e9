// Block file I/O: block arithmetic, direct and cached files, per-file order,
// cancel and delivery.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/image/plane_memory.h"
#include "core/record/async_file_io.h"
#include "core/record/aux_file.h"
#include "tests/core/record/record_fixtures.h"
#include "tests/support/pump.h"
#include "tests/support/temp_home.h"

namespace {

struct Done {
  int calls = 0;
  bool success = false;
  int transferred = -1;
};

struct Fd {
  explicit Fd(const std::string& path, int flags = 0) : fd(::open(path.c_str(), O_RDWR | O_CREAT | flags, 0644)) {}
  ~Fd() { if (fd >= 0) ::close(fd); }
  int fd;
};

std::vector<std::uint8_t> pattern(std::size_t n, int seed) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = std::uint8_t(i * 31 + i / 4096 + seed);
  return v;
}

int writeAndWait(int fd, std::uint64_t offset, const std::uint8_t* data, int length, int block, Done& done) {
  const int id = submitWrite(fd, offset, data, length, block, [&done](int, bool ok, int n) {
    ++done.calls;
    done.success = ok;
    done.transferred = n;
  });
  EXPECT_TRUE(tickUntil([&] { return done.calls > 0; }));
  return id;
}

}  // namespace

// Whole blocks go straight from the buffer, the rest through one full bounce
// block; the bytes read back are the bytes written.
TEST(AsyncFileIO, TransfersWholeBlocksAndBouncesTheRest) {
  struct Case {
    int length, block, transferred;
    std::int64_t fileSize;
  };
  const Case cases[] = {
      {368640, 16384, 376832, 512 + 376832},  // 22 blocks direct + one bounced
      {32768, 16384, 32768, 512 + 32768},     // exact: no bounce block
      {1000, 1, 1000, 512 + 1000},            // block size 1: one plain transfer
      {100, 16384, 16384, 512 + 16384},       // only a bounce block
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string path = testHome() + "/io-" + std::to_string(c.length) + "-" + std::to_string(c.block);
    Fd f(path, c.block > 1 ? O_DIRECT : 0);
    ASSERT_GE(f.fd, 0);
    PlaneBlock src(allocatePlane(std::size_t(c.length)));
    const auto bytes = pattern(std::size_t(c.length), c.block);
    std::memcpy(src.get(), bytes.data(), bytes.size());
    Done w;
    writeAndWait(f.fd, 512, src.get(), c.length, c.block, w);
    EXPECT_TRUE(w.success);
    EXPECT_EQ(w.transferred, c.transferred);
    EXPECT_EQ(::lseek(f.fd, 0, SEEK_END), c.fileSize);

    PlaneBlock dst(allocatePlane(std::size_t(c.length)));
    Done r;
    submitRead(f.fd, 512, dst.get(), c.length, c.block, [&r](int, bool ok, int n) {
      ++r.calls;
      r.success = ok;
      r.transferred = n;
    });
    ASSERT_TRUE(tickUntil([&] { return r.calls > 0; }));
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.transferred, c.transferred);
    EXPECT_EQ(std::memcmp(dst.get(), bytes.data(), bytes.size()), 0);
  }
}

// A direct file with a buffer that is not page aligned, and a file system
// that refuses O_DIRECT (tmpfs): same offsets, same bytes.
TEST(AsyncFileIO, UnalignedBuffersAndCachedFileSystems) {
  std::vector<std::string> paths = {testHome() + "/unaligned.aux0"};
  if (::access("/dev/shm", W_OK) == 0) paths.push_back("/dev/shm/lumaro-io-" + std::to_string(::getpid()) + ".aux0");
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    AuxFileRecord aux = openAuxFile(path, UID::fromText("t"), true);
    ASSERT_GE(aux.fd, 0);
    EXPECT_EQ(aux.end, 512u);
    std::vector<std::uint8_t> buf(40000 + 3);
    const auto bytes = pattern(40000, 5);
    std::memcpy(buf.data() + 3, bytes.data(), bytes.size());
    Done w;
    writeAndWait(aux.fd, 512, buf.data() + 3, 40000, 16384, w);
    EXPECT_TRUE(w.success);
    const auto file = readFileBytes(path);
    ASSERT_EQ(file.size(), 512u + 49152u);
    EXPECT_EQ(std::memcmp(file.data(), kAuxMagic, 16), 0);
    EXPECT_EQ(std::memcmp(file.data() + 512, bytes.data(), bytes.size()), 0);
    closeAuxFile(aux);
    if (path.rfind("/dev/shm", 0) == 0) ::unlink(path.c_str());
  }
}

// Requests of one file complete in submission order; a cancelled queued
// request is never transferred, never completed and never reported; a
// completion that delivers again finds nothing.
TEST(AsyncFileIO, OrderCancelAndNestedDelivery) {
  Fd a(testHome() + "/a");
  Fd b(testHome() + "/b");
  const auto big = pattern(8 << 20, 1);
  const auto small = pattern(4096, 2);
  std::vector<std::string> order;
  int nested = 0;
  AsyncFileIO::instance().hold(true);
  submitWrite(a.fd, 0, big.data(), int(big.size()), 1, [&](int, bool, int) {
    order.push_back("a1");
    deliverCompletions();  // nothing left for a nested delivery
    ++nested;
  });
  submitWrite(b.fd, 0, small.data(), int(small.size()), 1, [&](int, bool, int) { order.push_back("b1"); });
  // Not where a1 ends: a run would take it along with a1, before b1.
  const std::size_t gap = 4096;
  submitWrite(a.fd, big.size() + gap, small.data(), int(small.size()), 1,
              [&](int, bool, int) { order.push_back("a2"); });
  const int cancelled = submitWrite(a.fd, 32 << 20, small.data(), int(small.size()), 1,
                                    [&](int, bool, int) { order.push_back("cancelled"); });
  AsyncFileIO::instance().cancel(a.fd, cancelled);
  AsyncFileIO::instance().hold(false);
  ASSERT_TRUE(tickUntil([&] { return order.size() >= 3; }));
  tickFor(50);
  EXPECT_EQ(order, (std::vector<std::string>{"a1", "b1", "a2"}));
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(::lseek(a.fd, 0, SEEK_END), std::int64_t(big.size() + gap + small.size()));
}

// Writes queued back to back on one file go to the disk together: each part
// lands at its own place with its tail block padded with zeros, each client
// gets the count a single write gives, in order, and the memory a write was
// handed to keep is let go once the bytes are written, before its
// completion is delivered. A write elsewhere in the file ends the run.
TEST(AsyncFileIO, WritesThatFollowEachOtherOnDisk) {
  const int block = 16384;
  const std::vector<int> lengths = {40000, 16384, 100, 40000};
  Fd f(testHome() + "/wrun.aux0", O_DIRECT);
  ASSERT_GE(f.fd, 0);
  std::vector<std::uint64_t> offsets;
  std::uint64_t offset = block;
  for (int length : lengths) {
    offsets.push_back(offset);
    offset += std::uint64_t((length + block - 1) / block * block);
  }
  offsets.push_back(offset + block);  // one block left out: not part of the run
  std::vector<int> all = lengths;
  all.push_back(100);

  std::vector<std::vector<std::uint8_t>> frames;
  std::vector<std::weak_ptr<std::uint8_t>> kept;
  std::vector<Done> done(all.size());
  std::vector<int> order;
  AsyncFileIO::instance().hold(true);
  for (std::size_t i = 0; i < all.size(); ++i) {
    frames.push_back(pattern(std::size_t(all[i]), int(i) + 3));
    std::shared_ptr<std::uint8_t> pixels(allocatePlane(std::size_t(all[i])), PlaneDeleter());
    std::memcpy(pixels.get(), frames[i].data(), frames[i].size());
    kept.push_back(pixels);
    submitWrite(
        f.fd, offsets[i], pixels.get(), all[i], block,
        [&, i](int, bool ok, int n) {
          EXPECT_TRUE(kept[i].expired()) << "pixels held until delivery";
          ++done[i].calls;
          done[i].success = ok;
          done[i].transferred = n;
          order.push_back(int(i));
        },
        pixels);
  }
  AsyncFileIO::instance().hold(false);
  ASSERT_TRUE(tickUntil([&] { return order.size() == all.size(); }));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  const std::int64_t end = ::lseek(f.fd, 0, SEEK_END);
  ASSERT_EQ(end, std::int64_t(offsets.back() + block));
  std::vector<std::uint8_t> file(std::size_t(end), 0xEE);
  Fd plain(testHome() + "/wrun.aux0");
  ASSERT_EQ(::pread(plain.fd, file.data(), file.size(), 0), ssize_t(file.size()));
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    const int rounded = (all[i] + block - 1) / block * block;
    EXPECT_TRUE(done[i].success);
    EXPECT_EQ(done[i].transferred, rounded);
    EXPECT_EQ(std::memcmp(file.data() + offsets[i], frames[i].data(), frames[i].size()), 0);
    // The padding after the frame, when it does not fill its last block.
    const std::size_t tail = std::size_t(rounded - all[i]);
    if (tail > 0) {
      const std::vector<std::uint8_t> zeros(tail, 0);
      EXPECT_EQ(std::memcmp(file.data() + offsets[i] + std::size_t(all[i]), zeros.data(), tail), 0);
    }
  }
}

// Reads queued back to back on one file (frames in order) are read in one
// go: each client still gets exactly its own bytes and the count a single
// read gives. A cancelled request splits the run and is never completed; a
// run the file ends inside is read request by request, the last one short.
TEST(AsyncFileIO, ReadsThatFollowEachOtherOnDisk) {
  const int block = 16384;
  const std::vector<int> lengths = {40000, 16384, 100, 40000, 40000};
  Fd f(testHome() + "/run.aux0", O_DIRECT);
  ASSERT_GE(f.fd, 0);
  std::vector<std::uint64_t> offsets;
  std::vector<std::vector<std::uint8_t>> frames;
  std::uint64_t offset = block;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    offsets.push_back(offset);
    frames.push_back(pattern(std::size_t(lengths[i]), int(i) + 7));
    PlaneBlock src(allocatePlane(std::size_t(lengths[i])));
    std::memcpy(src.get(), frames[i].data(), frames[i].size());
    Done w;
    writeAndWait(f.fd, offset, src.get(), lengths[i], block, w);
    ASSERT_TRUE(w.success);
    offset += std::uint64_t((lengths[i] + block - 1) / block * block);
  }
  // One more read right after the last frame, past the end of the file.
  offsets.push_back(offset);
  std::vector<int> wanted = lengths;
  wanted.push_back(40000);

  std::vector<PlaneBlock> buffers;
  std::vector<Done> done(wanted.size());
  std::vector<int> order;
  AsyncFileIO::instance().hold(true);
  std::vector<int> ids;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    buffers.emplace_back(allocatePlane(std::size_t(wanted[i])));
    std::memset(buffers.back().get(), 0xAB, std::size_t(wanted[i]));
    ids.push_back(submitRead(f.fd, offsets[i], buffers.back().get(), wanted[i], block,
                             [&done, &order, i](int, bool ok, int n) {
                               ++done[i].calls;
                               done[i].success = ok;
                               done[i].transferred = n;
                               order.push_back(int(i));
                             }));
  }
  AsyncFileIO::instance().cancel(f.fd, ids[2]);
  AsyncFileIO::instance().hold(false);
  ASSERT_TRUE(tickUntil([&] { return order.size() >= wanted.size() - 1; }));
  tickFor(50);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 3, 4, 5}));
  EXPECT_EQ(done[2].calls, 0);
  for (std::size_t i : {0, 1, 3, 4}) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(done[i].success);
    EXPECT_EQ(done[i].transferred, (lengths[i] + block - 1) / block * block);
    EXPECT_EQ(std::memcmp(buffers[i].get(), frames[i].data(), frames[i].size()), 0);
  }
  EXPECT_TRUE(done[5].success);
  EXPECT_EQ(done[5].transferred, 0);
  EXPECT_EQ(buffers[5].get()[0], 0xAB) << "a read past the end leaves the buffer as it was";
}
