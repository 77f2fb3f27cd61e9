/*
 * Loads the codecs module on the first imreadOnDemand or imencodeOnDemand call, through a
 * function-static Codecs whose initialization C++ runs once, even across threads. A failed load
 * leaves both pointers null and is never retried. Each call then goes through the resolved
 * function pointer.
 */
#include "core/codecs/image_codecs.h"

#include <dlfcn.h>

#include "core/codecs/codecs_log.h"
#include "core/codecs/image_codecs_module.h"

namespace {

struct Codecs {
  ImreadFunction imread = nullptr;
  ImencodeFunction imencode = nullptr;
};

// The module lies next to this library, in the build tree and installed.
std::string modulePath() {
  Dl_info info{};
  std::string path = LUMARO_CODECS_MODULE;
  if (dladdr(reinterpret_cast<void*>(&modulePath), &info) && info.dli_fname) {
    const std::string self = info.dli_fname;
    const auto slash = self.rfind('/');
    // A library at /opt/app/lib/libcore.so gives "/opt/app/lib/" plus the module name; when dladdr
    // fails or the file name has no slash, the name goes to dlopen unchanged.
    if (slash != std::string::npos) path = self.substr(0, slash + 1) + path;
  }
  return path;
}

Codecs load() {
  Codecs c;
  const std::string path = modulePath();
  // Never closed: decoded and encoded images may still use its code.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    LUMARO_WARNING(lcCodecs) << "image codecs: cannot load " << path << ": " << dlerror();
    return c;
  }
  c.imread = reinterpret_cast<ImreadFunction>(dlsym(module, kImreadSymbol));
  c.imencode = reinterpret_cast<ImencodeFunction>(dlsym(module, kImencodeSymbol));
  if (!c.imread || !c.imencode) LUMARO_WARNING(lcCodecs) << "image codecs: " << path << " lacks its functions";
  return c;
}

const Codecs& codecs() {
  static const Codecs c = load();
  return c;
}

}  // namespace

cv::Mat imreadOnDemand(const std::string& path, int flags) {
  cv::Mat image;
  if (ImreadFunction f = codecs().imread) f(&path, flags, &image);
  return image;
}

bool imencodeOnDemand(const std::string& extension, const cv::Mat& image, std::vector<unsigned char>& bytes,
                      const std::vector<int>& params) {
  ImencodeFunction f = codecs().imencode;
  return f && f(&extension, &image, &bytes, &params);
}
