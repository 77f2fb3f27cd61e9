/*
 * Runs convertImage on a worker pool and reports each result through the completion given to
 * submit. A conversion that throws logs a warning and delivers an empty Image instead.
 */
#include "core/image/threaded_cpu_converter.h"

#include <exception>
#include <utility>

#include "core/image/image_log.h"

ThreadedCPUConverter::ThreadedCPUConverter(int threads) : pool_(WorkerPool::Options(threads, "cpu-convert")) {}

// The pool is stopped here, before members go away, because queued jobs call convertReporting on
// this.
ThreadedCPUConverter::~ThreadedCPUConverter() { shutdown(); }

void ThreadedCPUConverter::shutdown() { pool_.stop(); }

int ThreadedCPUConverter::submit(const Image& image, Completion completion) {
  return pool_.submit([this, image] { return convertReporting(image); },
                      [completion = std::move(completion)](int job, Image output) { completion(job, output); });
}

void ThreadedCPUConverter::cancel(int job) { pool_.cancel(job); }

Image ThreadedCPUConverter::convertReporting(const Image& input) {
  try {
    return convertImage(input);
  } catch (const std::exception& e) {
    LUMARO_WARNING(lcImage) << "image conversion failed: " << e.what();
    return Image();
  }
}
