#pragma once
// Follows a bool future with the enabled state of some widgets.

#include <initializer_list>

#include "core/async/future.h"

class QObject;
class QWidget;

// While `parent` lives, each non-null widget is enabled exactly when
// `enabled` holds true; an empty or not yet ready future changes nothing.
void bindEnabled(QObject* parent, const Future_<bool>& enabled, std::initializer_list<QWidget*> widgets);
