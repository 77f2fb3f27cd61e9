#include "core/image/plane_memory.h"

#include <cstdlib>
#include <new>

std::uint8_t* allocatePlane(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  void* p = nullptr;
  if (posix_memalign(&p, kPlaneAlignment, bytes) != 0) throw std::bad_alloc();
  return static_cast<std::uint8_t*>(p);
}

void freePlane(std::uint8_t* plane) { std::free(plane); }
