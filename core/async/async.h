#pragma once
// Everything of the asynchronous core in one include.
#include "core/async/clock.h"
#include "core/async/combinators.h"
#include "core/async/context.h"
#include "core/async/dispatch.h"
#include "core/async/function_future.h"
#include "core/async/latest_per_step.h"
#include "core/async/main_tick.h"
#include "core/async/future.h"
#include "core/async/scheduler.h"
#include "core/async/timers.h"
#include "core/async/uid.h"
#include "core/async/value_future.h"
