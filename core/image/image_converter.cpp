/*
 * Keeps one process-wide map from (storage kind, source format, target format) to a factory;
 * factories add and remove themselves, lookup creates from an exact key, and convert turns submit
 * into a blocking call.
 */
#include "core/image/image_converter.h"

#include <utility>

#include "core/image/completion_wait.h"
#include "core/image/factory_registry.h"

namespace {

using Registry = FactoryRegistry_<ImageConverterFactory::Key, ImageConverterFactory>;

// Created on first use and never destroyed (see image_storage_converter.cpp).
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

}  // namespace

Image ImageConverter::convert(const Image& image) {
  return waitForCompletion<Image>([&](auto completion) { submit(image, std::move(completion)); });
}

ImageConverterFactory::ImageConverterFactory(std::string storageKind, ImageFormat from, ImageFormat to)
    : key_(std::move(storageKind), from, to) {
  // key_ is used rather than the parameters because storageKind has already been moved into it and
  // is empty here.
  registry().add(key_, this);
}

ImageConverterFactory::~ImageConverterFactory() { registry().remove(key_, this); }

std::unique_ptr<ImageConverter> ImageConverterFactory::lookup(const std::string& storageKind, ImageFormat from,
                                                              ImageFormat to) {
  return registry().create(Key(storageKind, from, to));
}
