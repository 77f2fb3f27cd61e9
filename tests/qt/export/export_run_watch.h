#pragma once
// Following an export run in its progress dialog, and reading its files
// back, for the export dialog and export flow tests.

#include <QPointer>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "qt/export/recording_export_progress_dialog.h"

// Pumps until the run is complete (or its dialog gone); the status texts the
// dialog showed, in order, without repeats. Empty when it never completed.
std::vector<QString> followRun(const QPointer<RecordingExportProgressDialog>& run, int timeoutMs = 60000);

// A grey picture file's pixels as OpenCV decodes them; empty when the file
// does not decode to one.
std::vector<std::uint8_t> decodedGrey(const std::string& path);
