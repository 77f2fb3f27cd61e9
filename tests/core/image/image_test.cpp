/*
 * Tests the Image handle: how default strides are derived, page-aligned planes, size checks,
 * wrapping a buffer by borrowing or copying, views, clones, reshape and regions. Copies of an
 * Image share one storage, so pixels and regions written through one handle are seen through all.
 * A view and a borrowing wrap point into memory they do not own. Clone, wrap with copying and
 * reshape with a changed shape give a handle its own owning storage.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "core/image/image.h"
#include "core/image/plane_memory.h"

namespace {

// True when the address is a multiple of 4096 bytes, the page size these tests expect planes to
// start on.
bool pageAligned(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 4096 == 0; }

// Fills plane 0 with a pattern that differs per row and column.
void fillPattern(Image& img) {
  // Writes only the width * bytesPerPixel data bytes of each row and leaves stride padding
  // untouched; the value wraps modulo 256, so row 1, byte 2 holds 31 + 2 = 33.
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width() * img.bytesPerPixel(); ++x)
      img.plane(0)[y * img.stride(0) + x] = static_cast<std::uint8_t>(y * 31 + x);
}

// The row length in bytes is rounded up to a multiple of 16: GRAY8 750 gives 752, RGB24 750 gives
// 2250 then 2256, RGBA32 5 gives 20 then 32, code 99 with 17 pixels gives 32, and width 0 stays 0.
TEST(Image, DefaultStrideRoundsRowsUpTo16Bytes) {
  struct Case { ImageFormat format; int width; int stride; };
  const Case cases[] = {
      {GRAY8, 750, 752}, {RGB24, 750, 2256}, {RGBA32, 5, 32}, {GRAY8, 752, 752},
      {YUV420, 750, 752},  // plane 0 is the one-byte Y plane
      {ImageFormat(99), 17, 32},  // unknown codes count one byte per pixel
      {GRAY8, 0, 0},
  };
  for (const Case& c : cases) {
    Image img = Image::create(c.format, c.width, 3);
    EXPECT_EQ(img.stride(0), c.stride) << c.format << " " << c.width;
    EXPECT_EQ(defaultStride(c.format, c.width), c.stride);
  }
  // An explicit stride is used as given instead of the derived one.
  EXPECT_EQ(Image::create(GRAY8, 750, 3, 800).stride(0), 800);
}

TEST(Image, PlanesArePageAlignedWithRowsOn16Bytes) {
  for (int width : {1, 13, 750, 752, 4097}) {
    Image img = Image::create(RGB24, width, 7);
    ASSERT_NE(img.plane(0), nullptr);
    EXPECT_TRUE(pageAligned(img.plane(0))) << width;
    EXPECT_EQ(img.stride(0) % 16, 0);
    EXPECT_TRUE(pageAligned(img.clone().plane(0)));
    // Copying wrap allocates fresh plane memory with the same alignment as create.
    EXPECT_TRUE(pageAligned(Image::wrap(RGB24, width, 7, 0, img.plane(0), true).plane(0)));
  }
  // An image with no pixels allocates nothing, so plane 0 is null.
  EXPECT_EQ(Image::create(GRAY8, 0, 0).plane(0), nullptr);
}

// A stride of 64 is below the 100 * 4 = 400 bytes an RGBA32 row needs, and INT32_MAX * 4 bytes
// cannot fit in an int32 row length; each case throws invalid_argument.
TEST(Image, BadSizesAreRejected) {
  struct Case { int width, height, stride; };
  const Case cases[] = {
      {-1, 10, 0}, {10, -1, 0}, {10, 10, -16}, {100, 10, 64},  // stride below the row
      {std::numeric_limits<std::int32_t>::max(), 1, 0},          // row too wide to express
  };
  for (const Case& c : cases)
    EXPECT_THROW(Image::create(RGBA32, c.width, c.height, c.stride), std::invalid_argument)
        << c.width << " " << c.height << " " << c.stride;
}

TEST(Image, WrapBorrowsOrCopies) {
  // Four rows at stride 32 with width 30, so two padding bytes per row.
  alignas(16) std::uint8_t buffer[4 * 32];  // on the stack: freeing it would abort
  std::iota(buffer, buffer + sizeof buffer, 0);
  {
    // Borrowing wrap points plane 0 at the buffer itself, so writes through any handle land in it.
    Image borrowed = Image::wrap(GRAY8, 30, 4, 32, buffer, false);
    Image other = borrowed;
    EXPECT_EQ(borrowed.plane(0), buffer);
    EXPECT_FALSE(borrowed.local()->owns());
    borrowed.plane(0)[33] = 200;
  }  // last handle gone: the buffer is not released
  EXPECT_EQ(buffer[33], 200);

  // Copying wrap takes the bytes at this moment: the later memset does not reach the copy, which
  // still holds 200 written through the borrowed handle and 127 from iota.
  Image copied = Image::wrap(GRAY8, 30, 4, 32, buffer, true);
  std::memset(buffer, 0, sizeof buffer);
  EXPECT_NE(copied.plane(0), buffer);
  EXPECT_TRUE(copied.local()->owns());
  EXPECT_EQ(copied.plane(0)[33], 200);
  EXPECT_EQ(copied.plane(0)[127], 127);
}

// A view's plane 0 starts at y * stride + x * bytesPerPixel in the source and keeps the source
// stride, here 20 * 752 + 10.
TEST(Image, ViewSharesPixelsOfItsRectangle) {
  Image gray = Image::create(GRAY8, 750, 480);
  Image v = gray.view(10, 20, 100, 50);
  EXPECT_EQ(v.plane(0), gray.plane(0) + 20 * 752 + 10);
  EXPECT_EQ(v.stride(0), 752);
  EXPECT_EQ(v.width(), 100);
  EXPECT_EQ(v.height(), 50);
  EXPECT_FALSE(v.local()->owns());
  // Offset 752 + 1 is row 1, column 1 of the view, which is row 21, column 11 of the source.
  v.plane(0)[752 + 1] = 77;  // row 1, column 1 of the view
  EXPECT_EQ(gray.plane(0)[21 * 752 + 11], 77);

  Image rgb = Image::create(RGB24, 100, 10);
  // RGB24 has three bytes per pixel, so x = 3 adds 9 bytes.
  EXPECT_EQ(rgb.view(3, 2, 5, 5).plane(0), rgb.plane(0) + 2 * rgb.stride(0) + 9);
  EXPECT_EQ(rgb.view(3, 2, 5, 5).format(), RGB24);
  EXPECT_EQ(rgb.view(0, 0, 100, 10).plane(0), rgb.plane(0));  // the whole image
}

// The rectangle must lie inside the image: x = 91 with w = 10 reaches 101 > 100, y = 41 with h =
// 10 reaches 51 > 50, and x = INT_MAX must be rejected without the sum wrapping around; an empty
// image throws logic_error instead.
TEST(Image, ViewOutsideTheImageIsRejected) {
  Image img = Image::create(GRAY8, 100, 50);
  struct Case { int x, y, w, h; };
  const Case cases[] = {{-1, 0, 10, 10}, {0, -1, 10, 10}, {91, 0, 10, 10}, {0, 41, 10, 10},
                        {0, 0, 101, 1},  {0, 0, 1, 51},   {0, 0, -1, 1},   {std::numeric_limits<int>::max(), 0, 1, 1}};
  for (const Case& c : cases)
    EXPECT_THROW(img.view(c.x, c.y, c.w, c.h), std::out_of_range) << c.x << " " << c.y << " " << c.w << " " << c.h;
  Image empty;
  EXPECT_THROW(empty.view(0, 0, 0, 0), std::logic_error);
}

// The explicit stride 80 is wider than the 60-byte row, and clone keeps it and the regions; only
// the 60 data bytes per row are compared because fillPattern leaves the padding unwritten.
TEST(Image, CloneIsIndependentAndKeepsLayout) {
  const ImageRegions regions = {{0, 0, 10, 5}, {10, 0, 10, 5}};
  Image img = Image::create(RGB24, 20, 5, 80, regions);
  fillPattern(img);
  Image copy = img.clone();
  ASSERT_NE(copy.plane(0), img.plane(0));
  EXPECT_EQ(copy.format(), RGB24);
  EXPECT_EQ(copy.width(), 20);
  EXPECT_EQ(copy.height(), 5);
  EXPECT_EQ(copy.stride(0), 80);
  EXPECT_EQ(copy.regions(), regions);
  for (int y = 0; y < 5; ++y) EXPECT_EQ(std::memcmp(copy.plane(0) + y * 80, img.plane(0) + y * 80, 60), 0);

  // Changing the copy's pixels and regions must leave the source untouched.
  copy.plane(0)[0] ^= 0xFF;
  copy.setRegions({});
  EXPECT_NE(copy.plane(0)[0], img.plane(0)[0]);
  EXPECT_EQ(img.regions(), regions);
  EXPECT_TRUE(Image().clone().empty());
}

// A view in the bottom-right corner ends before its stride does; its copy
// must hold exactly the rectangle and read nothing beyond the source.
TEST(Image, CloneOfCornerViewCopiesTheRectangle) {
  Image img = Image::create(GRAY8, 64, 32);
  fillPattern(img);
  Image corner = img.view(40, 22, 24, 10).clone();
  EXPECT_TRUE(corner.local()->owns());
  // The clone keeps the view's stride of 64 rather than defaultStride(GRAY8, 24) = 32.
  EXPECT_EQ(corner.stride(0), 64);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 24; ++x)
      ASSERT_EQ(corner.plane(0)[y * 64 + x], img.plane(0)[(y + 22) * 64 + x + 40]) << x << "," << y;
}

TEST(Image, CloneCopiesEveryPlane) {
  // Three hand-made planes for an 8 x 4 YUV420 image at stride 16: 4 luma rows and 2 chroma rows
  // each, filled with 1, 2 and 3.
  PlaneBlock y(allocatePlane(16 * 4)), u(allocatePlane(16 * 2)), v(allocatePlane(16 * 2));
  std::memset(y.get(), 1, 64);
  std::memset(u.get(), 2, 32);
  std::memset(v.get(), 3, 32);
  std::uint8_t* planes[3] = {y.get(), u.get(), v.get()};
  const std::int32_t strides[3] = {16, 16, 16};
  Image yuv(std::make_unique<LocalImageStorage>(true, YUV420, 8, 4, 3, planes, strides, ImageRegions{}));
  // The holders let go only after the storage has been built, so a throw from its constructor
  // would leave the planes with them.
  y.release(), u.release(), v.release();

  Image copy = yuv.clone();
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(copy.plane(i), nullptr);
    EXPECT_NE(copy.plane(i), yuv.plane(i));
    EXPECT_EQ(copy.stride(i), 16);
    EXPECT_EQ(copy.plane(i)[0], i + 1);
  }
  // Offset 16 + 3 is chroma row 1, column 3, checking that rows past the first were copied.
  EXPECT_EQ(copy.plane(1)[16 + 3], 2);  // chroma row 1
}

TEST(Image, ReshapeKeepsOrReplacesTheStorage) {
  const ImageRegions regions = {{0, 0, 8, 8}};
  Image img = Image::create(GRAY8, 8, 16, regions);
  ImageStorage* original = img.storage();
  img.plane(0)[5] = 42;

  // A sole handle reshaped to its current format, size and regions keeps its storage and pixels.
  img.reshape(GRAY8, 8, 16, regions);
  EXPECT_EQ(img.storage(), original);
  EXPECT_EQ(img.plane(0)[5], 42);

  struct Case { ImageFormat format; int width, height; ImageRegions regions; };
  const Case changes[] = {
      {GRAY8, 8, 16, {}}, {GRAY8, 8, 16, {{0, 0, 8, 9}}}, {GRAY8, 8, 16, {{0, 0, 8, 8}, {0, 8, 8, 8}}},
      {RGB24, 8, 16, regions}, {GRAY8, 9, 16, regions}, {GRAY8, 8, 17, regions},
  };
  for (const Case& c : changes) {
    Image handle = Image::create(GRAY8, 8, 16, regions);
    Image sharer = handle;
    // With a second handle on the storage, each changed shape gives this handle a new storage at
    // the default stride, while the sharer keeps the old one.
    handle.reshape(c.format, c.width, c.height, c.regions);
    EXPECT_NE(handle.storage(), sharer.storage());
    EXPECT_EQ(handle.format(), c.format);
    EXPECT_EQ(handle.width(), c.width);
    EXPECT_EQ(handle.height(), c.height);
    EXPECT_EQ(handle.regions(), c.regions);
    EXPECT_EQ(handle.stride(0), defaultStride(c.format, c.width));
    // the other handle keeps the old storage
    EXPECT_EQ(sharer.width(), 8);
    EXPECT_EQ(sharer.regions(), regions);
  }

  Image empty;
  // Reshaping an empty handle creates storage: 3 RGBA32 pixels are 12 bytes, rounded to 16.
  empty.reshape(RGBA32, 3, 2);
  EXPECT_EQ(empty.stride(0), 16);
}

// Regions live in the storage, so setRegions through one handle shows through every copy; a view
// starts with none, and an empty handle has none and refuses setRegions with logic_error.
TEST(Image, RegionsTravelWithTheStorage) {
  const ImageRegions five = {{0, 0, 752, 480}, {0, 480, 752, 480}, {0, 960, 752, 480}, {0, 1440, 752, 480},
                             {0, 1920, 752, 480}};
  Image img = Image::create(GRAY8, 752, 2400, five);
  Image shared = img;
  EXPECT_EQ(shared.regions(), five);
  img.setRegions({{1, 2, 3, 4}});
  EXPECT_EQ(shared.regions(), (ImageRegions{{1, 2, 3, 4}}));
  EXPECT_TRUE(img.view(0, 0, 10, 10).regions().empty());

  Image empty;
  EXPECT_TRUE(empty.regions().empty());
  EXPECT_THROW(empty.setRegions(five), std::logic_error);
}

}  // namespace
