/*
 * Holds the process-wide registry of storage converter factories, keyed by (source kind, target
 * kind). Each factory adds itself under its pair when constructed and removes itself when
 * destroyed. lookup builds a converter from the factory under an exact pair, and convert turns the
 * asynchronous submit into a blocking call.
 */
#include "core/image/image_storage_converter.h"

#include "core/image/completion_wait.h"
#include "core/image/factory_registry.h"

namespace {

using Registry = FactoryRegistry_<std::pair<std::string, std::string>, ImageStorageConverterFactory>;

// Created on first use and never destroyed, so static factories in other
// libraries may unregister during exit in any order.
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

}  // namespace

std::unique_ptr<ImageStorage> ImageStorageConverter::convert(std::shared_ptr<ImageStorage> source) {
  // The caller's handle is moved into submit, so the job shares ownership of the source.
  return waitForCompletion<std::unique_ptr<ImageStorage>>(
      [&](auto completion) { submit(std::move(source), std::move(completion)); });
}

ImageStorageConverterFactory::ImageStorageConverterFactory(std::string sourceKind, std::string targetKind)
    : key_(std::move(sourceKind), std::move(targetKind)) {
  registry().add(key_, this);
}

ImageStorageConverterFactory::~ImageStorageConverterFactory() { registry().remove(key_, this); }

std::unique_ptr<ImageStorageConverter> ImageStorageConverterFactory::lookup(const std::string& sourceKind,
                                                                            const std::string& targetKind) {
  return registry().create({sourceKind, targetKind});
}
