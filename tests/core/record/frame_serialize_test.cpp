// Blob layouts of the three frame types, malformed blobs and the registry of
// record operations.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "core/record/frame_serialize.h"
#include "core/record/generic_record_ops.h"
#include "core/record/record_ops.h"

namespace {

// Assembles each word from four consecutive bytes, the byte at offset k shifted by 8*k, so the
// blob is read as little-endian. For example, the bytes FE FF FF FF give 0xFFFFFFFE.
std::vector<std::uint32_t> words(const SerializeBuffer& b, std::size_t from, int n) {
  std::vector<std::uint32_t> w;
  for (int i = 0; i < n; ++i) {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= std::uint32_t(b.bytes()[from + 4 * std::size_t(i) + std::size_t(k)]) << (8 * k);
    w.push_back(v);
  }
  return w;
}

// Every field is fixed, so two calls with the same count compare equal, which the round trip
// relies on. Record r holds words r*100+i; for example, word 3 of record 1 is 103.
MarkerFrame markerFrame(int records) {
  MarkerFrame m;
  m.source = "marker";
  m.timestamp = -5;
  m.value0 = 7;
  m.value1 = -8;
  for (int r = 0; r < records; ++r) {
    MarkerRecord rec;
    for (int i = 0; i < 16; ++i) rec.words[std::size_t(i)] = std::uint32_t(r * 100 + i);
    m.markers.push_back(rec);
  }
  return m;
}

// RoundTrips compares a decoded frame against a second call, so every field here must come out the
// same on each call.
AuxFrame auxFrame() {
  AuxFrame a;
  a.source = "aux";
  a.stream_uid = UID::fromText("s");
  a.timestamp = 1234567890123;
  a.index = 3;
  a.attributes = {1, 2, 3, 4};
  a.payload = {9, 8, 7};
  return a;
}

// A blob and the reader that parses it.
struct BlobCase {
  const char* name;
  std::function<void(SerializeBuffer&)> write;
  std::function<void(SerializeBuffer&)> read;
};

// Each case pairs a writer with the reader for the same frame type and pixel flag. The two image
// cases differ only in whether pixels follow the descriptor.
std::vector<BlobCase> blobCases() {
  ImageFrame image;
  image.source = "vexa5u3mt9v022:SIM0001";
  image.image = Image::create(GRAY8, 4, 2);
  return {
      {"imagef", [image](SerializeBuffer& b) { serializeFrame(b, image, false); },
       [](SerializeBuffer& b) { ImageFrame f; deserializeFrame(b, f, false); }},
      {"imagef+pixels", [image](SerializeBuffer& b) { serializeFrame(b, image, true); },
       [](SerializeBuffer& b) { ImageFrame f; deserializeFrame(b, f, true); }},
      {"auxf", [](SerializeBuffer& b) { serializeFrame(b, auxFrame()); },
       [](SerializeBuffer& b) { AuxFrame f; deserializeFrame(b, f); }},
      {"markerf", [](SerializeBuffer& b) { serializeFrame(b, markerFrame(2)); },
       [](SerializeBuffer& b) { MarkerFrame f; deserializeFrame(b, f); }},
  };
}

}  // namespace

// An empty source makes the header exactly 33 bytes: tag at 0, length word at 1, stream_uid at 5
// to 20, timestamp at 21, index at 29. The five descriptor words follow at 33, for 53 bytes in
// all.
TEST(FrameSerialize, HeaderAndImageDescriptorLayout) {
  ImageFrame f;  // empty source
  f.timestamp = 0x0102030405060708;
  f.index = -2;
  f.image = Image::create(GRAY8, 752, 2400, 752);
  SerializeBuffer b;
  serializeFrame(b, f, false);
  ASSERT_EQ(b.size(), 53u);
  EXPECT_EQ(b.bytes()[0], 1);                                     // tag
  EXPECT_EQ(words(b, 1, 1)[0], 0u);                               // source length
  EXPECT_EQ(b.bytes()[5], 0xFF);                                  // unset stream_uid
  EXPECT_EQ(b.bytes()[21], 0x08);                                 // timestamp, little-endian
  // The index -2 is stored as its two's-complement word.
  EXPECT_EQ(words(b, 29, 1)[0], 0xFFFFFFFEu);                     // index
  // Format word for GRAY8 reads 1 here, and the stride passed to create is 752.
  EXPECT_EQ(words(b, 33, 5), (std::vector<std::uint32_t>{1, 1, 752, 2400, 752}));

  SerializeBuffer header;
  serializeFrame(header, markerFrame(0), false);
  // The six source characters push the marker fields past 33. Then come value0, value1 and a
  // record count of 0.
  EXPECT_EQ(header.size(), 33u + 6 + 12);  // "marker", value0, value1, count 0
  EXPECT_EQ(words(header, 33 + 6, 3), (std::vector<std::uint32_t>{7, 0xFFFFFFF8u, 0}));
}

TEST(FrameSerialize, RoundTrips) {
  ImageFrame in;
  in.source = "cam";
  in.stream_uid = UID::fromText("stream");
  in.timestamp = 99;
  in.index = 4;
  // RGB24 rows of 5 pixels fill 15 bytes of a 32-byte stride. Writing all 3*32 = 96 bytes below
  // lets the memcmp cover the padding too.
  in.image = Image::create(RGB24, 5, 3, 32, {{0, 0, 1, 1}});
  for (int i = 0; i < 3 * 32; ++i) in.image.plane(0)[i] = std::uint8_t(i);
  SerializeBuffer b;
  serializeFrame(b, in, true);
  ImageFrame out;
  deserializeFrame(b, out, true);
  EXPECT_EQ(out.source, "cam");
  EXPECT_EQ(out.stream_uid, in.stream_uid);
  EXPECT_EQ(out.timestamp, 99);
  EXPECT_EQ(out.index, 4);
  EXPECT_EQ(out.image.format(), RGB24);
  EXPECT_EQ(out.image.width(), 5);
  EXPECT_EQ(out.image.height(), 3);
  EXPECT_EQ(out.image.stride(0), 32);
  // The region given at creation does not come back, so regions are not carried in the blob.
  EXPECT_TRUE(out.image.regions().empty());
  EXPECT_EQ(std::memcmp(out.image.plane(0), in.image.plane(0), 96), 0);

  SerializeBuffer ab;
  serializeFrame(ab, auxFrame());
  AuxFrame a;
  deserializeFrame(ab, a);
  EXPECT_EQ(a, auxFrame());

  SerializeBuffer mb;
  serializeFrame(mb, markerFrame(3));
  MarkerFrame m;
  deserializeFrame(mb, m);
  EXPECT_EQ(m, markerFrame(3));
}

// A blob cut short anywhere throws instead of yielding part of a frame; bytes
// beyond the last field are ignored.
TEST(FrameSerialize, BlobCutShortAnywhereThrows) {
  // Every prefix length from 0 up to one byte short is tried, so no field boundary can yield a
  // partial frame. A trailing extra word must still parse.
  for (const BlobCase& c : blobCases()) {
    SCOPED_TRACE(c.name);
    SerializeBuffer full;
    c.write(full);
    for (std::size_t n = 0; n < full.size(); ++n) {
      // A new buffer holding only the first n bytes of the full blob.
      SerializeBuffer cut(full.bytes().data(), n);
      EXPECT_THROW(c.read(cut), SerializeBufferError) << "cut at " << n;
    }
    SerializeBuffer longer(full.bytes().data(), full.size());
    longer.putU32(0xDEADBEEF);
    EXPECT_NO_THROW(c.read(longer));
  }
}

// Descriptors no writer produces are refused before anything is allocated.
TEST(FrameSerialize, ImpossibleImageDescriptorsThrow) {
  struct Case {
    const char* name;
    std::uint32_t format, width, height, stride;
  };
  // Width 0x7FFFFFFF pairs with an equal stride, and height 0xFFFFFFFF is out of range when read
  // as a signed int. A stride of 0xFFFFFFF0 is -16. In the last format-4 case, 16384 rows of 32768
  // bytes come to 536870912 bytes.
  const Case cases[] = {
      {"format 0", 0, 8, 8, 16},           {"format 5", 5, 8, 8, 16},
      {"zero width", 1, 0, 8, 16},         {"zero height", 1, 8, 0, 16},
      {"huge width", 1, 0x7FFFFFFF, 1, 0x7FFFFFFF}, {"huge height", 1, 16, 0xFFFFFFFF, 16},
      {"stride below row", 2, 10, 10, 29}, {"pixels beyond bound", 4, 16384, 16384, 16384 * 2},
      {"negative stride", 1, 8, 8, 0xFFFFFFF0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SerializeBuffer b;
    // Rebuilds the header by hand in the order traced in HeaderAndImageDescriptorLayout. This lets
    // the descriptor words be set freely.
    b.putU8(1);
    b.putString("");
    b.putUID(UID());
    b.putI64(0);
    b.putI32(0);
    for (std::uint32_t w : {1u, c.format, c.width, c.height, c.stride}) b.putU32(w);
    ImageFrame f;
    EXPECT_THROW(deserializeFrame(b, f, false), SerializeBufferError);
  }
  // The largest legal descriptor still reads.
  SerializeBuffer ok;
  serializeFrame(ok, ImageFrame{1, "", UID(), 0, 0, Image::create(GRAY8, 3360, 480)}, false);
  ImageFrame f;
  EXPECT_NO_THROW(deserializeFrame(ok, f, false));
  EXPECT_EQ(f.image.width(), 3360);
}

// A marker count larger than the blob is refused without reserving memory.
TEST(FrameSerialize, ForgedCountsThrow) {
  // A frame with no records ends in its count word. Dropping those 4 bytes and appending
  // 0x7FFFFFFF claims records the blob does not hold.
  SerializeBuffer m;
  serializeFrame(m, markerFrame(0));
  SerializeBuffer forged(m.bytes().data(), m.size() - 4);
  forged.putU32(0x7FFFFFFF);
  MarkerFrame mf;
  EXPECT_THROW(deserializeFrame(forged, mf), SerializeBufferError);
}

TEST(RecordOpsRegistry, LooksUpFormatAndDataType) {
  struct Case {
    const char* format;
    const char* dataType;
    bool found;
  };
  // An unknown data type, an unknown format and empty strings must all miss.
  const Case cases[] = {{"raw", "imagef", true}, {"raw", "auxf", true},  {"raw", "markerf", true},
                        {"raw", "video", false}, {"mp4", "imagef", false}, {"", "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + "/" + c.dataType);
    std::unique_ptr<RecordOps> ops = RecordOpsFactory::lookup(c.format, c.dataType);
    EXPECT_EQ(ops != nullptr, c.found);
    if (ops) {
      EXPECT_EQ(ops->format(), c.format);
    }
  }
  // The object returned for raw/imagef is an ImageRecordOps.
  EXPECT_NE(dynamic_cast<ImageRecordOps*>(RecordOpsFactory::lookup("raw", "imagef").get()), nullptr);
  EXPECT_EQ(RecordOpsFactory::formatsFor("imagef"), std::vector<std::string>{"raw"});
  {
    // Although registered with an empty data type, these entries are found below under markerf and
    // imagef. They last only until the end of this block.
    RecordOpsFactory_<MarkerRecordOps> extra("mp4", "");
    RecordOpsFactory_<ImageRecordOps> avi("avi", "");
    EXPECT_NE(dynamic_cast<MarkerRecordOps*>(RecordOpsFactory::lookup("mp4", "markerf").get()), nullptr);
    // The list is ordered avi before raw, even though raw was registered first.
    EXPECT_EQ(RecordOpsFactory::formatsFor("imagef"), (std::vector<std::string>{"avi", "raw"}));
  }
  // Once the block's registrations are destroyed, lookups and format lists return to their earlier
  // results.
  EXPECT_EQ(RecordOpsFactory::lookup("mp4", "markerf"), nullptr);
  EXPECT_EQ(RecordOpsFactory::formatsFor("imagef"), std::vector<std::string>{"raw"});
}

// A track accepts frames of its own type only.
TEST(RecordOpsRegistry, OtherFrameTypesAreRefused) {
  std::unique_ptr<RecordOps> ops = RecordOpsFactory::lookup("raw", "imagef");
  // Image ops given a MarkerFrame to write, or an AuxFrame key to read, throw std::logic_error
  // instead of converting.
  EXPECT_THROW(ops->write(0, MarkerFrame()), std::logic_error);
  AuxFrame out;
  EXPECT_THROW(ops->readAt(AuxFrame(), out), std::logic_error);
}
