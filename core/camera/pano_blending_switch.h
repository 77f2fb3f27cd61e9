#pragma once
// The process-wide switch of the stitch's calibration and cross-fade: the
// stored setting "pano_blending_enabled" (default true). Core code cannot
// reach the settings store, so it reads and writes this future, and the UI
// layer keeps it and the setting in step (both ways; equal values stop the
// echo). Main thread only.

#include "core/async/value_future.h"

// Created on first use, holding true.
ValueFuture_<bool> panoBlendingSwitch();

constexpr const char kPanoBlendingKey[] = "pano_blending_enabled";
