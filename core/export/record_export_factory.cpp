/*
 * Keeps a map from format name to factory, which factories join when constructed and leave when
 * destroyed, and builds exporters by name through it. The map is a function-local static, so
 * factories constructed before main find it already built.
 */
#include "core/export/record_export_factory.h"

#include "core/export/color_export.h"

namespace {
// Filled by static factories before main and read afterwards (main thread).
std::map<std::string, RecordExportFactory*>& registry() {
  static std::map<std::string, RecordExportFactory*> factories;
  return factories;
}
}  // namespace

// A second factory under the same name replaces the first in the map.
RecordExportFactory::RecordExportFactory(std::string name) : name_(std::move(name)) { registry()[name_] = this; }

RecordExportFactory::~RecordExportFactory() {
  auto it = registry().find(name_);
  // Erased only while the entry is still this factory, so destroying a replaced factory leaves its
  // successor registered.
  if (it != registry().end() && it->second == this) registry().erase(it);
}

std::unique_ptr<RecordExportBase> RecordExportFactory::create(const std::string& name, RecordExportSource& source,
                                                              const RecordExportParams& params) {
  auto it = registry().find(name);
  if (it == registry().end()) return nullptr;
  std::unique_ptr<RecordExportBase> exporter = it->second->create(source, params);
  // Colour as displayed comes before any format's own work.
  if (exporter)
    if (const std::optional<ColorParams> color = exportColorParams(params))
      exporter = std::make_unique<ColorExport>(std::move(exporter), *color);
  return exporter;
}

bool RecordExportFactory::has(const std::string& name) { return registry().count(name) != 0; }

std::vector<std::string> RecordExportFactory::names() {
  std::vector<std::string> out;
  // std::map iterates in ascending key order, so the names come sorted.
  for (const auto& entry : registry()) out.push_back(entry.first);
  return out;
}
