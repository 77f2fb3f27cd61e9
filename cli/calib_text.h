#pragma once
// How lumaro-cli prints calibration values and text that came from a camera.

#include <ostream>
#include <string>
#include <vector>

class PanoCalibRecord;

// Quoted, with anything but printable ASCII escaped, so that text from a
// camera can neither split a summary line nor drive the terminal.
std::string quoted(const std::string& text);

// "s0x=96 s0y=6 s1x=112 ..." for the values of one preset (x0, y0, x1, ...).
std::string seamValuesText(const std::vector<int>& values);

// The active preset line and one line per preset, the active one marked.
void printCalibRecord(std::ostream& out, const PanoCalibRecord& record);
