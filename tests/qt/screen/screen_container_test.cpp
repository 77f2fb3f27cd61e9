/*
 * Tests ScreenContainer, which keeps a stack of screens saved under "screens" as colon-separated
 * names, bottom first. Every factory here builds a TestScreen, which logs shown/hidden calls and
 * follows its context-enabled future. The fixture rebuilds a main window and a container with two
 * placeholder pages, and start() restores the saved stack with "panodisplay" as the default.
 * Checks cover restore and fallback, push-to-existing, pop limits, popWhile, the moving enabled
 * context, the window title and clearing currentScreen.
 */
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QSettings>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/async/context.h"
#include "core/settings/settings_future.h"
#include "qt/screen/screen.h"
#include "qt/screen/screen_container.h"
#include "qt/screen/screen_factory.h"
#include "tests/support/log_capture.h"

namespace {
// Constructions per screen name, which tell a reused screen from a new one; SetUp clears it.
std::map<std::string, int> g_created;

// Records what the container tells it and the context it was built in.
class TestScreen : public Screen {
 public:
  // name() already answers inside the constructor, so the count and the title use the registered
  // name. The context future is taken here and read later by contextOn.
  explicit TestScreen(QWidget* parent) : Screen(parent), enabled_(contextEnabled()) {
    ++g_created[name()];
    if (name() == "titled") setTitle("Calibration");
  }
  void shown() override { events_.push_back("shown"); }
  void hidden() override { events_.push_back("hidden"); }
  // Counts as off until the future is ready.
  bool contextOn() const { return enabled_.isReady() && enabled_.value(); }
  void retitle(const std::string& t) { setTitle(t); }

  std::vector<std::string> events_;

 private:
  Future_<bool> enabled_;
};

class NullFactory : public ScreenFactory {
 public:
  using ScreenFactory::ScreenFactory;
  // Registers "refusing" as a name that fails to instantiate.
  Screen* create(QWidget*) override { return nullptr; }
};

// Registration happens when these globals are built; supportedNames lists these six names.
ScreenFactory_<TestScreen> panodisplay("panodisplay");
ScreenFactory_<TestScreen> manualCalib("panomanualcalib");
ScreenFactory_<TestScreen> playback1("panoplayback1");
ScreenFactory_<TestScreen> playback2("panoplayback2");
ScreenFactory_<TestScreen> titled("titled");
NullFactory refusing("refusing");

class ScreenContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears the saved stack. Test cases that call SetUp again also replace window_, which deletes
    // the old window together with its container.
    QSettings().remove("screens");
    g_created.clear();
    window_ = std::make_unique<QMainWindow>();
    container_ = new ScreenContainer(window_.get());
    // The placeholder pages of the main window's form.
    container_->addWidget(new QWidget);
    container_->addWidget(new QWidget);
    window_->setCentralWidget(container_);
  }

  void start(const QString& saved) {
    QSettings().setValue("screens", saved);
    container_->start(window_.get(), "panodisplay");
  }

  // The cast holds because every screen the container can make here is a TestScreen.
  TestScreen* shown() const { return static_cast<TestScreen*>(container_->current()); }
  std::string savedStack() const { return QSettings().value("screens").toString().toStdString(); }
  std::string title() const { return window_->windowTitle().toStdString(); }
  std::vector<std::string> stack() const { return container_->stackNames(); }

  // Every screen the container made, and whether exactly the current one has
  // its context enabled.
  bool onlyCurrentContextEnabled() const {
    for (int i = 0; i < container_->count(); ++i) {
      auto* s = static_cast<TestScreen*>(container_->widget(i));
      // Fails when a non-current screen has its context on, or the current one has it off.
      if (s->contextOn() != (s == container_->current())) return false;
    }
    return true;
  }

  std::unique_ptr<QMainWindow> window_;
  ScreenContainer* container_ = nullptr;
};

using Names = std::vector<std::string>;
}  // namespace

TEST_F(ScreenContainerTest, RestoresTheSavedStackWithTheTopShown) {
  // The last name is the top and the one shown.
  start("panodisplay:panomanualcalib");

  EXPECT_EQ(stack(), (Names{"panodisplay", "panomanualcalib"}));
  EXPECT_EQ(container_->count(), 2);  // placeholders gone
  ASSERT_TRUE(shown());
  EXPECT_EQ(shown()->name(), "panomanualcalib");
  EXPECT_EQ(container_->currentWidget(), shown());
  EXPECT_EQ(currentScreen().value(), shown());
  EXPECT_EQ(g_created, (std::map<std::string, int>{{"panodisplay", 1}, {"panomanualcalib", 1}}));
  EXPECT_TRUE(onlyCurrentContextEnabled());

  // Follows the setting, which pop updates at once.
  Future_<std::string> followed = settingsFuture<std::string>("screens", "");
  container_->pop();
  EXPECT_EQ(shown()->name(), "panodisplay");
  EXPECT_EQ(savedStack(), "panodisplay");
  EXPECT_EQ(followed.value(), "panodisplay");
  EXPECT_TRUE(onlyCurrentContextEnabled());
}

TEST_F(ScreenContainerTest, StartFallsBackToTheDefaultScreen) {
  struct Case {
    QString saved;
    Names stack;
    std::string errors;
  };
  // Empty names are skipped without a log. Unknown names are logged and dropped, and names are
  // case-sensitive. The default is used only when no name survives, so "nosuch::panomanualcalib"
  // leaves just panomanualcalib.
  const Case cases[] = {
      {"", {"panodisplay"}, ""},
      {"::", {"panodisplay"}, ""},
      {"nosuch", {"panodisplay"}, "failed to instantiate screen nosuch\n"},
      {"refusing:PANOMANUALCALIB", {"panodisplay"},
       "failed to instantiate screen refusing\nfailed to instantiate screen PANOMANUALCALIB\n"},
      {"nosuch::panomanualcalib", {"panomanualcalib"}, "failed to instantiate screen nosuch\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved.toStdString());
    SetUp();
    LogCapture log;
    start(c.saved);
    EXPECT_EQ(stack(), c.stack);
    EXPECT_EQ(shown()->name(), c.stack.back());
    EXPECT_EQ(savedStack(), c.stack.back());
    const std::string text = log.text();
    // Only the log before the first "context: " line is compared; the context switch lines follow
    // it.
    EXPECT_EQ(text.substr(0, text.find("context: ")), c.errors);
  }
}

TEST_F(ScreenContainerTest, PushingANameOnTheStackPopsToIt) {
  start("");
  TestScreen* first = shown();
  container_->push("panomanualcalib");
  TestScreen* second = shown();
  container_->push("titled");
  ASSERT_EQ(stack(), (Names{"panodisplay", "panomanualcalib", "titled"}));
  EXPECT_EQ(savedStack(), "panodisplay:panomanualcalib:titled");

  // Pushing a name already on the stack pops back to its instance instead of adding another.
  container_->push("panodisplay");
  EXPECT_EQ(stack(), Names{"panodisplay"});
  EXPECT_EQ(shown(), first);
  EXPECT_EQ(savedStack(), "panodisplay");

  // A popped screen comes back as the same instance with its context on again.
  container_->push("panomanualcalib");
  EXPECT_EQ(shown(), second);
  EXPECT_EQ(g_created["panomanualcalib"], 1);
  // The events are "shown" on its push and "hidden" when titled covered it. Being popped while
  // hidden adds nothing, and the new push adds "shown".
  EXPECT_EQ(second->events_, (Names{"shown", "hidden", "shown"}));
  EXPECT_TRUE(onlyCurrentContextEnabled());

  // Pushing the current screen changes nothing.
  container_->push("panomanualcalib");
  EXPECT_EQ(second->events_.size(), 3u);
}

TEST_F(ScreenContainerTest, PopAndPushReportWhatTheyCannotDo) {
  start("");
  LogCapture log;
  // The bottom screen is never popped; the attempt is only logged.
  container_->pop();
  EXPECT_EQ(log.text(), "nothing to pop\n");
  EXPECT_EQ(stack(), Names{"panodisplay"});
  EXPECT_EQ(container_->currentWidget(), shown());

  log.clear();
  container_->push("nosuch");
  EXPECT_EQ(log.text(), "failed to instantiate screen nosuch\n");
  EXPECT_EQ(stack(), Names{"panodisplay"});
  EXPECT_EQ(shown()->name(), "panodisplay");
}

TEST_F(ScreenContainerTest, PopWhileReplacesPlaybackScreensButKeepsTheLast) {
  start("panodisplay:panoplayback1:panoplayback2");
  auto isPlayback = [](const std::string& n) { return n.rfind("panoplayback", 0) == 0; };

  // Pops playback screens off the top until panodisplay, which does not match.
  container_->popWhile(isPlayback);
  EXPECT_EQ(stack(), Names{"panodisplay"});
  EXPECT_EQ(shown()->name(), "panodisplay");

  container_->push("panoplayback1");
  // Even a predicate that always matches leaves the last screen.
  container_->popWhile([](const std::string&) { return true; });
  EXPECT_EQ(stack(), Names{"panodisplay"});
  EXPECT_TRUE(onlyCurrentContextEnabled());
}

TEST_F(ScreenContainerTest, SwitchingScreensMovesTheEnabledContext) {
  start("");
  LogCapture log;
  container_->push("panomanualcalib");
  // The old screen's context is disabled before the new one's is enabled.
  EXPECT_EQ(log.text(), "context: panodisplay disable\ncontext: panomanualcalib enable\n");
  EXPECT_TRUE(onlyCurrentContextEnabled());
  container_->push("titled");
  EXPECT_TRUE(onlyCurrentContextEnabled());
  container_->pop();
  EXPECT_TRUE(onlyCurrentContextEnabled());
  // widget(0) is panodisplay. It was hidden when the first push covered it; the pop returns to
  // panomanualcalib and leaves it alone.
  EXPECT_EQ(static_cast<TestScreen*>(container_->widget(0))->events_, (Names{"shown", "hidden"}));
}

TEST_F(ScreenContainerTest, WindowTitleFollowsTheCurrentScreen) {
  start("");
  EXPECT_EQ(title(), "Ardix Lumaro");
  container_->push("titled");
  // A screen title is appended after " - ", and retitling updates the window at once.
  EXPECT_EQ(title(), "Ardix Lumaro - Calibration");
  static_cast<TestScreen*>(shown())->retitle("Seams");
  EXPECT_EQ(title(), "Ardix Lumaro - Seams");
  container_->pop();
  EXPECT_EQ(title(), "Ardix Lumaro");
}

TEST_F(ScreenContainerTest, CurrentScreenIsClearedWhenTheContainerGoes) {
  start("");
  EXPECT_EQ(currentScreen().value(), shown());
  // Deleting the window destroys the container, which leaves currentScreen ready with null and no
  // instance.
  window_.reset();
  EXPECT_TRUE(currentScreen().isReady());
  EXPECT_EQ(currentScreen().value(), nullptr);
  EXPECT_EQ(ScreenContainer::instance(), nullptr);
}

TEST(ScreenFactory, ListsEveryRegisteredName) {
  Names names = ScreenFactory::supportedNames();
  // supportedNames gives no set order, so the names are sorted before the compare.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (Names{"panodisplay", "panomanualcalib", "panoplayback1", "panoplayback2", "refusing",
                          "titled"}));
  // Outside screen creation there is no instantiation name.
  EXPECT_EQ(instantiationName(), "");
}
