#pragma once
// Converters between storage kinds ("gltex" -> "local", "clbuf" -> "local")
// and their process-wide registry.

#include <memory>
#include <string>
#include <utility>

#include "core/async/dispatch.h"
#include "core/image/image_storage.h"

class ImageStorageConverter {
 public:
  // Called once with (job number, new storage owned by the receiver).
  using Completion = Callback2<void, int, std::unique_ptr<ImageStorage>>;

  virtual ~ImageStorageConverter() = default;
  // Synchronous: submits and blocks until the completion has run. Converters
  // whose completions arrive on the calling thread's own loop override it.
  virtual std::unique_ptr<ImageStorage> convert(std::shared_ptr<ImageStorage> source);
  // Starts a conversion and returns its job number. A converter that works
  // synchronously calls the completion with job 0 before returning 0.
  virtual int submit(std::shared_ptr<ImageStorage> source, Completion completion) = 0;
  // The completion of that job, if not yet delivered, is not called.
  virtual void cancel(int job) = 0;
};

// Bound to (source kind, target kind). Constructing one registers it,
// destroying it unregisters it; meant for static objects.
class ImageStorageConverterFactory {
 public:
  ImageStorageConverterFactory(std::string sourceKind, std::string targetKind);
  ImageStorageConverterFactory(const ImageStorageConverterFactory&) = delete;
  ImageStorageConverterFactory& operator=(const ImageStorageConverterFactory&) = delete;
  virtual ~ImageStorageConverterFactory();

  virtual std::unique_ptr<ImageStorageConverter> create() = 0;

  // A new converter from the factory registered for exactly this pair, or
  // null. Safe from any thread.
  static std::unique_ptr<ImageStorageConverter> lookup(const std::string& sourceKind,
                                                       const std::string& targetKind);

 private:
  const std::pair<std::string, std::string> key_;
};

// Registers converter class T (default-constructible) for one pair.
template <class T>
class ImageStorageConverterFactory_ : public ImageStorageConverterFactory {
 public:
  using ImageStorageConverterFactory::ImageStorageConverterFactory;
  std::unique_ptr<ImageStorageConverter> create() override { return std::make_unique<T>(); }
};
