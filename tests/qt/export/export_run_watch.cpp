/*
 * Helpers for the export tests: followRun pumps events and records each new status text until a
 * run completes, and decodedGrey reads an image file back as 8-bit grey bytes.
 */
#include "tests/qt/export/export_run_watch.h"

#include <QLabel>
#include <opencv2/imgcodecs.hpp>

#include "tests/support/qt_pump.h"

std::vector<QString> followRun(const QPointer<RecordingExportProgressDialog>& run, int timeoutMs) {
  std::vector<QString> statuses;
  auto* status = run ? run->findChild<QLabel*>("status_label") : nullptr;
  if (!status) return statuses;
  const bool complete = pumpUntil([&] {
    if (!run) return true;
    if (statuses.empty() || statuses.back() != status->text()) statuses.push_back(status->text());
    return run->complete();
  }, timeoutMs);
  // A timeout and a dialog deleted before completing both give an empty list, which callers treat
  // as a run that did not complete.
  if (!complete || !run) statuses.clear();
  return statuses;
}

std::vector<std::uint8_t> decodedGrey(const std::string& path) {
  const cv::Mat m = cv::imread(path, cv::IMREAD_UNCHANGED);
  if (m.empty() || !m.isContinuous() || m.type() != CV_8UC1) return {};
  return std::vector<std::uint8_t>(m.datastart, m.dataend);
}
