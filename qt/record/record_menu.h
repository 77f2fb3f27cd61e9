#pragma once
// The "&Recording" menu, installed by the module initialiser "RecordUI":
// "&Start ..." (Ctrl+R), "S&top" (Ctrl+S) and "&Manage Recordings ..."
// (Ctrl+M). Other modules add their entries to the same menu through
// UIBindAction with an order from the range below, after these three.

inline constexpr const char kRecordingMenu[] = "&Recording";
inline constexpr int kRecordStartOrder = 200;
inline constexpr int kRecordStopOrder = 210;
inline constexpr int kManageRecordingsOrder = 220;
// Entries after "&Manage Recordings ..." (the export entry uses 240).
inline constexpr int kRecordingMenuExtensionOrder = 240;
