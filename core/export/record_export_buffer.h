#pragma once
// The content of one exported file, handed from an exporter to the target.
// Immutable once made, so it may be shared between threads.

#include <cstdint>
#include <utility>
#include <vector>

class RecordExportBuffer {
 public:
  virtual ~RecordExportBuffer() = default;
  virtual const std::uint8_t* data() const = 0;
  virtual std::int32_t size() const = 0;
};

class RecordExportBuffer_vector_uchar : public RecordExportBuffer {
 public:
  explicit RecordExportBuffer_vector_uchar(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
  const std::uint8_t* data() const override { return bytes_.data(); }
  std::int32_t size() const override { return std::int32_t(bytes_.size()); }

 private:
  std::vector<unsigned char> bytes_;
};
