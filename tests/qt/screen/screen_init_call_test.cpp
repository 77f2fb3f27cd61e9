/*
 * Tests ScreenInitCall, a registry of named window init calls with dependencies. runAll runs each
 * call once per run: after its dependencies, otherwise in name order, and a cycle does not block
 * it. Unknown dependency names are logged each time and dropped, empty names are dropped silently,
 * finalisers run in reverse for the calls that have one, and a second registration under a taken
 * name is rejected.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qt/screen/screen_init_call.h"
#include "tests/support/log_capture.h"

namespace {
std::vector<std::string> g_inits;
std::vector<std::string> g_deinits;

// Each instantiation records its own name; the constexpr arrays below give the names linkage for
// use as template arguments.
template <const char* Name>
void init(QMainWindow*) { g_inits.push_back(Name); }
template <const char* Name>
void deinit(QMainWindow*) { g_deinits.push_back(Name); }

constexpr char kApp[] = "t_app";
constexpr char kBase[] = "t_base";
constexpr char kLate[] = "t_late";
constexpr char kCycleA[] = "t_cycle_a";
constexpr char kCycleB[] = "t_cycle_b";
constexpr char kDuplicate[] = "duplicate";
constexpr char kFirst[] = "first";

// Registry order is by name: t_app, t_base, t_cycle_a, t_cycle_b, t_late.
ScreenInitCall app(kApp, init<kApp>, deinit<kApp>, {"t_base", "", "t_missing"});
ScreenInitCall base(kBase, init<kBase>, deinit<kBase>);
ScreenInitCall late(kLate, init<kLate>, nullptr, {"t_base", "t_missing"});
// cycle_a is reached first in name order, its dependency cycle_b runs first, and cycle_b's
// dependency back on cycle_a does not stop it.
ScreenInitCall cycleA(kCycleA, init<kCycleA>, nullptr, {"t_cycle_b"});
ScreenInitCall cycleB(kCycleB, init<kCycleB>, nullptr, {"t_cycle_a"});

}  // namespace

TEST(ScreenInitCall, RunsDependenciesFirstOnceEachAndFinalisesInReverse) {
  g_inits.clear();
  g_deinits.clear();
  LogCapture log;
  ScreenInitCall::runAll(nullptr);

  // t_app pulls in t_base first. t_base is then already done, the cycle gives b before a, and
  // t_late finds t_base already run.
  const std::vector<std::string> expected{"t_base", "t_app", "t_cycle_b", "t_cycle_a", "t_late"};
  EXPECT_EQ(g_inits, expected);
  EXPECT_EQ(ScreenInitCall::runOrder(), expected);
  // One line each time the missing call is named.
  EXPECT_EQ(log.text(),
            "ScreenInitCall: undefined call t_missing named as dependency\n"
            "ScreenInitCall: undefined call t_missing named as dependency\n");
  EXPECT_EQ(app.dependencies(), (std::vector<std::string>{"t_base", "t_missing"}));

  ScreenInitCall::runFinalisers(nullptr);
  // Only app and base have finalisers; they run in reverse order, so app, which ran after base,
  // finalises first.
  EXPECT_EQ(g_deinits, (std::vector<std::string>{"t_app", "t_base"}));

  // A second start runs everything again.
  g_inits.clear();
  ScreenInitCall::runAll(nullptr);
  EXPECT_EQ(g_inits, expected);
}

TEST(ScreenInitCall, DuplicateNameKeepsTheFirstRegistration) {
  auto count = [](const std::string& n) { return std::count(g_inits.begin(), g_inits.end(), n); };
  // Registers under "duplicate" an init that records "first", so the two registrations can be told
  // apart.
  ScreenInitCall first(kDuplicate, init<kFirst>);
  {
    LogCapture log;
    ScreenInitCall second(kDuplicate, init<kDuplicate>);
    EXPECT_EQ(log.text(), "ScreenInitCall: duplicate registered multiple times\n");
    g_inits.clear();
    ScreenInitCall::runAll(nullptr);
    EXPECT_EQ(count("first"), 1);
    EXPECT_EQ(count("duplicate"), 0);
  }
  // Destroying the rejected duplicate leaves the first one registered.
  LogCapture log;
  g_inits.clear();
  ScreenInitCall::runAll(nullptr);
  EXPECT_EQ(count("first"), 1);
  // "duplicate" sorts before every "t_" name, so it runs first.
  EXPECT_EQ(ScreenInitCall::runOrder().front(), "duplicate");
}
