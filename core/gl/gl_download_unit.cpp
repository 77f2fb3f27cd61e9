#include "core/gl/gl_download_unit.h"

#include <GL/glew.h>

bool GLDownloadUnit::fits(const GLTextureImageRef& plane) const {
  return plane == source && plane->width() == width && plane->height() == height && plane->format() == format &&
         group == currentGLShareGroupKey();
}

void GLDownloadUnit::copy() {
  // A texture-to-texture copy where the context has one: queued on a GPU
  // like a pass, and a plain memory copy on a software rasteriser, where a
  // pass would wait for the rasteriser's threads. The pass otherwise.
  if (glCopyImageSubData && source->name() >= 0 && snapshot->name() >= 0 && width > 0 && height > 0) {
    while (glGetError() != GL_NO_ERROR) {
    }
    glCopyImageSubData(GLuint(source->name()), GL_TEXTURE_2D, 0, 0, 0, 0, GLuint(snapshot->name()), GL_TEXTURE_2D,
                       0, 0, 0, 0, width, height, 1);
    if (glGetError() == GL_NO_ERROR) return;
  }
  copyPass->run();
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
  copy();
  // The download thread's context may read the copy only once it is done
  // here; without sync objects, wait for it now.
  if (glFenceSync)
    fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  else
    glFinish();
  return rebuilt;
}
