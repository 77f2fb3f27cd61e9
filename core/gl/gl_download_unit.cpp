#include "core/gl/gl_download_unit.h"

#include <GL/glew.h>

bool GLDownloadUnit::fits(const GLTextureImageRef& plane) const {
  return plane == source && plane->width() == width && plane->height() == height && plane->format() == format &&
         group == currentGLShareGroupKey();
}

bool GLDownloadUnit::prepare(const GLTextureImageRef& plane) {
  bool rebuilt = false;
  if (!fits(plane)) {
    rebuilt = width > 0;
    source = plane;
    format = plane->format();
    width = plane->width();
    height = plane->height();
    group = currentGLShareGroupKey();
    snapshot = GLTextureImage::create(format, width, height);
    copyPass = std::make_unique<GLRenderPass>();
    copyPass->setTarget(snapshot);
    copyPass->addEntry({GLPassInput{source, ImageRegion{0, 0, width, height}}});
  }
  staging.reserve(kStagingReserve);
  failed = false;
  done.store(false, std::memory_order_relaxed);
  requested = true;
  copyPass->run();
  // The download thread's context may read the copy only once it is done
  // here; without sync objects, wait for it now.
  if (glFenceSync)
    fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  else
    glFinish();
  return rebuilt;
}
