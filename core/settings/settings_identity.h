#pragma once
// The identity that places the application's settings: QSettings under the
// organisation "Ardix Robotics Inc" and the application "Ardix Host Tools"
// (~/.config/Ardix Robotics Inc/Ardix Host Tools.conf). The program and the
// command-line tool share one store, so a setting made in one holds in the
// other. Call before the first QSettings is made; no application object is
// needed.

void setSettingsIdentity();
