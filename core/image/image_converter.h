#pragma once
// Pixel-format converters (for example to YUV420) and their process-wide
// registry, keyed by (storage kind, source format, target format).

#include <memory>
#include <string>
#include <tuple>

#include "core/async/dispatch.h"
#include "core/image/image.h"

class ImageConverter {
 public:
  // Called once with (job number, result image).
  using Completion = Callback2<void, int, const Image&>;

  virtual ~ImageConverter() = default;
  // Synchronous: submits and blocks until the completion has run. Converters
  // whose completions arrive on the calling thread's own loop (a main-thread
  // timer) must not be waited for on that thread.
  virtual Image convert(const Image& image);
  // Starts a conversion and returns its job number. A synchronous converter
  // calls the completion with job 0 before returning 0; a threaded one numbers
  // jobs from 1.
  virtual int submit(const Image& image, Completion completion) = 0;
  // The completion of that job, if not yet delivered, is not called.
  virtual void cancel(int job) = 0;
};

// Bound to (storage kind, source format, target format). Constructing one
// registers it, destroying it unregisters it; meant for static objects.
class ImageConverterFactory {
 public:
  using Key = std::tuple<std::string, ImageFormat, ImageFormat>;

  ImageConverterFactory(std::string storageKind, ImageFormat from, ImageFormat to);
  ImageConverterFactory(const ImageConverterFactory&) = delete;
  ImageConverterFactory& operator=(const ImageConverterFactory&) = delete;
  virtual ~ImageConverterFactory();

  virtual std::unique_ptr<ImageConverter> create() = 0;

  // A new converter from the factory registered for exactly this key, or null.
  static std::unique_ptr<ImageConverter> lookup(const std::string& storageKind, ImageFormat from, ImageFormat to);

 private:
  const Key key_;
};

// Registers converter class T (default-constructible) for one key.
template <class T>
class ImageConverterFactory_ : public ImageConverterFactory {
 public:
  using ImageConverterFactory::ImageConverterFactory;
  std::unique_ptr<ImageConverter> create() override { return std::make_unique<T>(); }
};
