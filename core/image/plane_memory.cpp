/*
 * Routes plane allocation and release through the process-wide PlanePool.
 */
#include "core/image/plane_memory.h"

#include "core/image/plane_pool.h"

std::uint8_t* allocatePlane(std::size_t bytes) { return PlanePool::instance().acquire(bytes); }

void freePlane(std::uint8_t* plane) { PlanePool::instance().release(plane); }
