#pragma once
// Pixel plane blocks. Planes start on page boundaries so that recorded pixels
// can go to an O_DIRECT file straight from the image, without a bounce copy.

#include <cstddef>
#include <cstdint>
#include <memory>

constexpr std::size_t kPlaneAlignment = 4096;

// A page-aligned block of `bytes` (contents undefined); null for 0 bytes.
// Throws std::bad_alloc when memory runs out.
std::uint8_t* allocatePlane(std::size_t bytes);
// Releases a block from allocatePlane; null is ignored.
void freePlane(std::uint8_t* plane);

struct PlaneDeleter {
  void operator()(std::uint8_t* plane) const { freePlane(plane); }
};
// Holds a block until a storage takes it over with release().
using PlaneBlock = std::unique_ptr<std::uint8_t[], PlaneDeleter>;
