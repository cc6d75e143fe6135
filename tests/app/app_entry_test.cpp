#include "src/app_entry.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/async/clock.h"
#include "platform/async/main_context.h"
#include "platform/async/sql_worker.h"
#include "platform/channel/binary_messenger.h"
#include "platform/core/debug.h"
#include "platform/core/toolkit_errors.h"
#include "platform/view/app_binding.h"
#include "platform/view/license_registry.h"
#include "src/features/diagnostics/data/diagnostic_log.h"
#include "tests/support/peer_process.h"
#include "tests/support/run_loop.h"

namespace fs = std::filesystem;
using tavrin::DiagnosticLog;

namespace {

class FakeHost : public platform::AppHost {
 public:
  explicit FakeHost(std::string assets) : assets_(std::move(assets)) {}
  const std::vector<std::string>& entryArguments() const override { return arguments_; }
  std::shared_ptr<platform::BinaryMessenger> messenger() override { return messenger_; }
  std::string assetsPath() const override { return assets_; }
  void setRoot(Gtk::Widget* root) override { roots.push_back(root); }
  void reportStartupFailure(const std::string& message) override { failures.push_back(message); }

  std::vector<Gtk::Widget*> roots;
  std::vector<std::string> failures;

 private:
  std::vector<std::string> arguments_{"a", "b"};
  std::shared_ptr<platform::BinaryMessenger> messenger_ = platform::BinaryMessenger::create();
  std::string assets_;
};

// Every run of the entry starts from the same ground: private directories,
// the assets the entry reads, and the hooks it chains to put back afterwards.
struct AppEntryTest : ::testing::Test {
  AppEntryTest() : host(dir.file("bundle/data/app_assets")) {
    setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
    setenv("XDG_STATE_HOME", dir.file("state").c_str(), 1);
    setenv("HOME", dir.file("home").c_str(), 1);
    testing_support::writeFile(dir.file("state/tavrin_connect/linphone.log"),
                               "de la sesión anterior");
    testing_support::writeFile(dir.file("bundle/data/app_assets/assets/fonts/OFL-Montserrat.txt"),
                               "Licencia OFL de Montserrat");
    testing_support::writeFile(dir.file("bundle/data/app_assets/assets/fonts/LICENSE-DejaVu.txt"),
                               "Licencia de DejaVu");
    platform::LicenseRegistry::reset();
    consoleDebug = std::make_shared<std::vector<std::string>>();
    savedDebug = platform::setDebugSink(
        [lines = consoleDebug](const std::string& l) { lines->push_back(l); });
    savedError = platform::setUnhandledErrorSink([](const std::string&) {});
    savedToolkit = platform::setToolkitErrorHandler([](const platform::ToolkitErrorDetails&) {});
    platform::AppBinding::attach(&host);
    before = DiagnosticLog::instance().size();
  }
  ~AppEntryTest() override {
    platform::AppBinding::detach(&host);
    platform::setDebugSink(savedDebug);
    platform::setUnhandledErrorSink(savedError);
    platform::setToolkitErrorHandler(savedToolkit);
    platform::LicenseRegistry::reset();
    platform::drainMicrotasks();
  }

  std::vector<tavrin::DiagnosticEntry> newEntries() const {
    auto all = DiagnosticLog::instance().entries();
    return {all.begin() + static_cast<long>(before), all.end()};
  }

  testing_support::TempDir dir;
  FakeHost host;
  std::size_t before = 0;
  std::shared_ptr<std::vector<std::string>> consoleDebug;
  platform::TextSink savedDebug, savedError;
  platform::ToolkitErrorHandler savedToolkit;
};

platform::Task<void> failAfterAWait(std::string message) {
  co_await platform::delay(5);
  throw std::runtime_error(message);
}

}  // namespace

TEST_F(AppEntryTest, PreparesEverythingInOrderBeforeTheFrameworkAndThenHandsOverTheRoot) {
  bool frameworkStarted = false;
  tavrin::AppEntrySteps steps;
  steps.startFramework = [&]() -> platform::Task<void> {
    frameworkStarted = true;
    // By now the earlier steps are done.
    EXPECT_FALSE(fs::exists(dir.file("state/tavrin_connect")));
    EXPECT_TRUE(fs::is_directory(dir.file("data/tavrin_connect")));
    EXPECT_EQ(platform::SqlWorker::instance().databasesPath(), dir.file("data/tavrin_connect"));
    EXPECT_EQ(platform::LicenseRegistry::collectorCount(), 1u);
    EXPECT_TRUE(host.roots.empty());
    return platform::delay(5);
  };
  auto entry = tavrin::runAppEntry(std::move(steps));
  EXPECT_TRUE(frameworkStarted);
  EXPECT_TRUE(host.roots.empty()) << "the root waits for the framework";
  testing_support::awaitTask(entry);

  ASSERT_EQ(host.roots.size(), 1u);
  EXPECT_EQ(host.roots[0], nullptr) << "an empty root until the root view exists";
  EXPECT_TRUE(host.failures.empty());
  const auto entries = newEntries();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0].tag, "App");
  EXPECT_EQ(entries[0].message, "Inicio (linux)");

  const auto licenses = platform::LicenseRegistry::licenses();
  ASSERT_EQ(licenses.size(), 2u);
  EXPECT_EQ(licenses[0].packages, std::vector<std::string>{"Montserrat"});
  EXPECT_EQ(licenses[0].text, "Licencia OFL de Montserrat");
  EXPECT_EQ(licenses[1].packages, std::vector<std::string>{"DejaVu Sans Mono"});
  EXPECT_EQ(licenses[1].text, "Licencia de DejaVu");
}

TEST_F(AppEntryTest, DebugLinesToolkitErrorsAndUnhandledErrorsLandInTheLog) {
  testing_support::awaitTask(tavrin::runAppEntry({}));
  const auto start = DiagnosticLog::instance().size();

  platform::debugPrint("[Tavrin Prueba] una línea");
  platform::detach(failAfterAWait("tarea suelta"));
  testing_support::runFor(30);
  g_log("Gtk", G_LOG_LEVEL_CRITICAL, "gtk_widget_show: assertion failed");

  auto all = DiagnosticLog::instance().entries();
  std::vector<tavrin::DiagnosticEntry> entries(all.begin() + static_cast<long>(start), all.end());
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].tag, "App");
  EXPECT_EQ(entries[0].message, "[Tavrin Prueba] una línea");
  EXPECT_EQ(entries[1].tag, "Error");
  EXPECT_EQ(entries[1].message, "tarea suelta");
  EXPECT_EQ(entries[2].tag, "Error");
  EXPECT_EQ(entries[2].message, "gtk_widget_show: assertion failed");
  // The line still reaches whatever printed debug output before.
  EXPECT_EQ(consoleDebug->back(), "[Tavrin Prueba] una línea");
}

TEST_F(AppEntryTest, AFailedStartIsLoggedAndReportedInsteadOfShowingNothing) {
  struct Case {
    const char* name;
    std::function<platform::Task<void>()> framework;
    std::function<Gtk::Widget*()> root;
    std::string message;
  } cases[] = {
      {"framework throws at once",
       []() -> platform::Task<void> { throw std::runtime_error("sin configuración"); }, nullptr,
       "sin configuración"},
      {"framework fails later", [] { return failAfterAWait("configuración rota"); }, nullptr,
       "configuración rota"},
      {"root cannot be built", [] { return platform::Task<void>::ready(); },
       []() -> Gtk::Widget* { throw std::runtime_error("raíz rota"); }, "raíz rota"},
  };
  for (const auto& c : cases) {
    host.roots.clear();
    host.failures.clear();
    const auto start = DiagnosticLog::instance().size();
    testing_support::awaitTask(tavrin::runAppEntry({c.framework, c.root}));
    EXPECT_TRUE(host.roots.empty()) << c.name;
    EXPECT_EQ(host.failures, std::vector<std::string>{c.message}) << c.name;
    auto all = DiagnosticLog::instance().entries();
    int errors = 0;
    for (auto i = start; i < all.size(); ++i) {
      if (all[i].tag == "Error" && all[i].message == c.message) ++errors;
    }
    EXPECT_EQ(errors, 1) << c.name;
    platform::setUnhandledErrorSink(
        [](const std::string&) {});  // one hook per run, as in a process
    platform::setDebugSink({});
  }
}
