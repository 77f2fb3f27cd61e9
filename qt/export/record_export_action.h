#pragma once
// Exporting the tracks of a take, as the export action and the playback
// screen's export button do it. Main thread, from the event loop (the
// export dialog runs a modal loop).

#include "core/record/track_list_future.h"

class QWidget;

// Nothing when `tracks` is empty; otherwise the export dialog over `parent`,
// and on OK the export in its progress dialog. Returns once the export
// dialog is closed; the export goes on.
void exportTakeTracks(QWidget* parent, const TrackList& tracks);
