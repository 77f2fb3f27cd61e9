#pragma once
// One plane's way from a texture to CPU memory, reused download after
// download: a private snapshot texture that the main thread fills from the
// plane (a texture copy, or a copy pass where the context has no texture
// copies), and the staging buffer the download thread reads the snapshot
// into. Keeping the snapshot lets the source be overwritten by the next
// frame while the download runs.
//
// Threads: the main thread prepares the unit and sends it to the download
// thread; the download thread then owns `staging`, `rowBytes` and `failed`
// until it sets `done`, after which anyone who sees `done` may read them.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/gl/gl_objects.h"
#include "core/gl/gl_render_pass.h"
#include "core/gl/gl_texture_image.h"

struct GLDownloadUnit {
  // What a staging buffer holds at least, so steady-state downloads of
  // camera-sized frames never allocate.
  static constexpr std::size_t kStagingReserve = 4194304;

  GLDownloadUnit() = default;
  GLDownloadUnit(const GLDownloadUnit&) = delete;
  GLDownloadUnit& operator=(const GLDownloadUnit&) = delete;

  // Main thread, inside a ready GL scope. Snapshots `plane`'s current
  // contents: a unit last used for another texture, size or format (or
  // share group) first makes a new snapshot texture and copy pass. Leaves
  // the unit requested and not done, with a fence after the copy that the
  // download thread waits for. True when a used unit had to be rebuilt.
  bool prepare(const GLTextureImageRef& plane);

  // Whether this unit was last prepared for `plane` as it is now, in the
  // current share group. Inside a GL scope.
  bool fits(const GLTextureImageRef& plane) const;
  // Sent to the download thread and not finished yet. Main thread.
  bool busy() const { return requested && !done.load(std::memory_order_acquire); }

  // Main thread.
  void copy();  // source -> snapshot

  GLTextureImageRef source;
  GLTextureImageRef snapshot;
  std::unique_ptr<GLRenderPass> copyPass;
  ImageFormat format = GRAY8;
  std::int32_t width = 0;
  std::int32_t height = 0;
  GLShareGroupKey group = 0;
  bool requested = false;
  // Made by prepare, waited for and deleted by the download thread.
  void* fence = nullptr;

  // The download thread's until `done`.
  std::vector<std::uint8_t> staging;
  std::int32_t rowBytes = 0;
  bool failed = false;
  std::atomic<bool> done{false};
};
