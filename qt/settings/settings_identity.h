#pragma once
// Where the settings live: the organisation and application names that place
// the QSettings file (~/.config/Ardix Robotics Inc/Ardix Host Tools.conf).
// Every program that reads or writes settings sets them once at start-up,
// so the program and the command-line tool share one store.

void setSettingsIdentity();
