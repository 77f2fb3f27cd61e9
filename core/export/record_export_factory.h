#pragma once
// The exporters by format name. A factory registers itself when constructed
// (static objects, before main) and unregisters when destroyed.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/export/record_export_base.h"

class RecordExportSource;

// The only key used is "index": the region number, present when 0 or more.
using RecordExportParams = std::map<std::string, int>;

class RecordExportFactory {
 public:
  explicit RecordExportFactory(std::string name);
  virtual ~RecordExportFactory();
  RecordExportFactory(const RecordExportFactory&) = delete;
  RecordExportFactory& operator=(const RecordExportFactory&) = delete;

  const std::string& name() const { return name_; }
  // A new exporter for `source`'s track.
  virtual std::unique_ptr<RecordExportBase> create(RecordExportSource& source,
                                                   const RecordExportParams& params) = 0;

  // The exporter of the factory registered under `name`, or null; behind a
  // ColorExport when the parameters ask for colour (color_export.h).
  static std::unique_ptr<RecordExportBase> create(const std::string& name, RecordExportSource& source,
                                                  const RecordExportParams& params);
  static bool has(const std::string& name);
  // Registered names, in order.
  static std::vector<std::string> names();

 private:
  std::string name_;
};

// The factory of exporter type T, constructed as T(name, source, params).
template <class T>
class RecordExportFactory_ : public RecordExportFactory {
 public:
  using RecordExportFactory::RecordExportFactory;
  std::unique_ptr<RecordExportBase> create(RecordExportSource& source, const RecordExportParams& params) override {
    return std::make_unique<T>(name(), source, params);
  }
};
