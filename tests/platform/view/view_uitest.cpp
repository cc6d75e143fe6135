#include "platform/view/view.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include <cstdlib>

#include "platform/channel/method_channel.h"
#include "tests/support/run_loop.h"
#include "tests/support/ui/ui_input.h"

using platform::ChannelList;
using platform::ChannelValue;
using testing_support::runUntil;

namespace {

struct ViewTest : ::testing::Test {
  static void SetUpTestSuite() {
    gtk_init(nullptr, nullptr);
    platform::View::initToolkit();
    setenv("TAVRIN_FAKE_APP_SCENARIO", "echo", 1);
    unsetenv("TAVRIN_FAKE_APP_REPORT");
  }

  // A window that owns the view, as the program builds it; nothing is shown.
  platform::View* makeView(const std::string& library, std::vector<std::string> arguments = {}) {
    auto project = platform::Project::create();
    project->setAppLibraryPath(library);
    project->setEntryArguments(std::move(arguments));
    auto* view = Gtk::make_managed<platform::View>(project);
    view->signal_first_frame().connect([this] { ++firstFrames; });
    view->signal_startup_failed().connect([this](const std::string& m) { failures.push_back(m); });
    view->show();
    window.add(*view);
    return view;
  }

  Gtk::Window window;
  int firstFrames = 0;
  std::vector<std::string> failures;
};

}  // namespace

TEST_F(ViewTest, RunsTheEntryWithItsArgumentsAndCountsTheFrameOfTheRootWhileHidden) {
  auto* view = makeView((testing_support::binaryDir() + "/" TAVRIN_FAKE_APP_REL), {"a", "b c"});
  EXPECT_EQ(platform::Project::create()->appLibraryPath(),
            platform::Project::executableDir() + "/lib/libtavrin_app.so");
  EXPECT_FALSE(view->engineStarted()) << "nothing runs before the view is realised";
  gtk_widget_realize(GTK_WIDGET(view->gobj()));
  EXPECT_FALSE(view->engineStarted()) << "the entry runs after the realising code";

  ASSERT_TRUE(runUntil([&] { return firstFrames > 0; }));
  EXPECT_TRUE(failures.empty());
  EXPECT_FALSE(window.get_visible()) << "the first frame came without showing the window";
  ASSERT_NE(view->root(), nullptr);
  EXPECT_EQ(static_cast<Gtk::Widget*>(view->root()->get_parent()), view);

  // The entry got the messenger: the application answers on it with its arguments.
  platform::MethodChannel echo(view->messenger(), "test/echo");
  const auto r = testing_support::awaitTask(echo.invokeMethod("args"));
  ASSERT_TRUE(r.isSuccess());
  EXPECT_TRUE(r.result() == ChannelValue(ChannelList{"a", "b c"}));

  testing_support::runFor(50);
  EXPECT_EQ(firstFrames, 1) << "once";
}

TEST_F(ViewTest, OnAShownWindowTheFirstFrameWaitsForTheRootToBeDrawn) {
  auto* view = makeView((testing_support::binaryDir() + "/" TAVRIN_FAKE_APP_REL));
  int drawsWithRoot = 0;
  int drawsWithRootAtFirstFrame = -1;
  view->signal_draw().connect(
      [&](const Cairo::RefPtr<Cairo::Context>&) {
        if (view->root()) ++drawsWithRoot;
        return false;
      },
      true);
  view->signal_first_frame().connect([&] { drawsWithRootAtFirstFrame = drawsWithRoot; });
  window.set_default_size(320, 200);
  window.show();
  ASSERT_TRUE(runUntil([&] { return firstFrames > 0; }));
  EXPECT_GE(drawsWithRootAtFirstFrame, 1);
}

TEST_F(ViewTest, ALibraryThatCannotRunIsAStartupFailureNotASilentWindow) {
  const std::string missing = testing_support::binaryDir() + "/no-such-dir/libtavrin_app.so";
  const std::string noEntry = testing_support::bundleDir() + "/lib/libtavrin_platform.so";
  struct Case {
    std::string library;
    std::string mentions;
  } cases[] = {{missing, missing}, {noEntry, "tavrin_app_entry"}};
  for (const auto& c : cases) {
    Gtk::Window w;
    auto project = platform::Project::create();
    project->setAppLibraryPath(c.library);
    auto* view = Gtk::make_managed<platform::View>(project);
    std::vector<std::string> seen;
    bool framed = false;
    view->signal_startup_failed().connect([&](const std::string& m) { seen.push_back(m); });
    view->signal_first_frame().connect([&] { framed = true; });
    w.add(*view);
    view->show();
    gtk_widget_realize(GTK_WIDGET(view->gobj()));
    ASSERT_TRUE(runUntil([&] { return !seen.empty(); })) << c.library;
    EXPECT_NE(seen[0].find(c.mentions), std::string::npos) << seen[0];
    testing_support::runFor(50);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_FALSE(framed);
  }
}

TEST_F(ViewTest, PluginsLiveAsLongAsTheView) {
  struct Probe : platform::Plugin {
    explicit Probe(bool& gone) : gone(gone) {}
    ~Probe() override { gone = true; }
    bool& gone;
  };
  bool gone = false;
  std::shared_ptr<platform::PluginRegistrar> registrar;
  {
    Gtk::Window w;
    auto* view = Gtk::make_managed<platform::View>(platform::Project::create());
    w.add(*view);
    registrar = view->registrarForPlugin("Probe");
    EXPECT_EQ(registrar->messenger(), view->messenger());
    EXPECT_EQ(registrar->view(), view);
    registrar->addPlugin(std::make_unique<Probe>(gone));
    EXPECT_FALSE(gone);
  }
  EXPECT_TRUE(gone);
  EXPECT_EQ(registrar->messenger(), nullptr) << "a registrar kept too long is harmless";
  EXPECT_EQ(registrar->view(), nullptr);
}

// The program gives the view the focus at start, but the view is no stop on
// Tab's way: Tab and Shift+Tab move among the application's controls (round
// at the ends) and never land on the view itself, where typed keys would go
// nowhere.
TEST_F(ViewTest, TabMovesAmongTheApplicationsControlsAndNeverOntoTheView) {
  auto* view = makeView(testing_support::binaryDir() + "/no-such-dir/libtavrin_app.so");
  Gtk::Box box(Gtk::ORIENTATION_VERTICAL);
  Gtk::Entry first, second;
  box.pack_start(first);
  box.pack_start(second);
  view->add(box);
  box.show_all();
  window.show();
  ASSERT_TRUE(runUntil([&] { return !failures.empty(); }));
  view->grab_focus();
  ASSERT_EQ(window.get_focus(), view);
  std::vector<Gtk::Widget*> stops;
  for (int i = 0; i < 3; ++i) {
    testing_support::pressKey(*view, GDK_KEY_Tab);
    stops.push_back(window.get_focus());
  }
  EXPECT_EQ(stops, (std::vector<Gtk::Widget*>{&first, &second, &first}));
  testing_support::pressKey(*view, GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
  EXPECT_EQ(window.get_focus(), &second);
  EXPECT_TRUE(view->get_can_focus()) << "the program can still give it the focus";
}
