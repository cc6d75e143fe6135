// The data folder stops taking writes while the program runs: the real
// navigation shell on the fake engine and real SQLite files, the folder on a
// small filesystem of its own that the test fills. A setting changed, a call
// taken and a contact saved each tell the operator once, and why; the status
// screen says so; once space is freed the next save succeeds and the message
// goes; every database passes its integrity check.
//
// Where this process may not mount a filesystem, the folder is refused in
// the nearest way it can be: made read-only (the program may not write
// there), or, for root, whom no permission stops, moved away under the open
// databases. The way is chosen when the test runs and printed; the test never
// skips.
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/state/container.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/contacts/data/contacts_notifier.h"
#include "src/features/diagnostics/domain/store_write_problem.h"
#include "src/features/diagnostics/presentation/health_provider.h"
#include "src/features/diagnostics/widgets/health_screen.h"
#include "src/features/history/data/call_history_notifier.h"
#include "src/features/lines/data/line_modes_repository.h"
#include "src/features/shell/widgets/main_navigation_shell.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/support/test_lines.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_input.h"
#include "tests/support/ui/ui_render.h"
#include "tests/support/ui/ui_window.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/ui/widgets/velkira_layer_host.h"
#include "velkira/src/ui/widgets/velkira_toast_controller.h"

namespace tavrin {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

const std::vector<std::string> kTheDatabases{"tavrin_app.db", "tavrin_settings.db"};

// The data folder made to refuse writes, and to take them again.
class RefusingFolder {
 public:
  enum class Way { fullDisk, readOnly, movedAway };

  explicit RefusingFolder(fs::path dir) : dir_(std::move(dir)) {
    // TAVRIN_TEST_REFUSING_FOLDER=readonly or moved asks for a stand-in.
    const char* asked = std::getenv("TAVRIN_TEST_REFUSING_FOLDER");
    const std::string wanted = asked ? asked : "";
    if (wanted.empty() && ::mount("tavrin-test", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                                  "size=2m,mode=0755") == 0) {
      mounted_ = true;
      way = Way::fullDisk;
    } else if (wanted != "moved" && ::geteuid() != 0) {
      way = Way::readOnly;
    } else {
      way = Way::movedAway;
    }
    std::printf("[ data folder ] %s\n", way == Way::fullDisk ? "a 2 MB tmpfs, filled"
                                        : way == Way::readOnly
                                            ? "made read-only (no tmpfs here)"
                                            : "moved away (root, no tmpfs here)");
  }
  ~RefusingFolder() {
    allow();
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  RefusingFolder(const RefusingFolder&) = delete;
  RefusingFolder& operator=(const RefusingFolder&) = delete;

  void refuse() {
    if (refused_) return;
    refused_ = true;
    switch (way) {
      case Way::fullDisk: {
        // Every block of the filesystem taken, to the last one.
        std::FILE* f = std::fopen(filler().c_str(), "wb");
        ASSERT_NE(f, nullptr) << std::strerror(errno);
        std::setvbuf(f, nullptr, _IONBF, 0);
        const std::string block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
        }
        const int error = errno;
        std::fclose(f);
        ASSERT_EQ(error, ENOSPC) << "the filesystem is full";
        break;
      }
      case Way::readOnly:
        ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0) << std::strerror(errno);
        break;
      case Way::movedAway:
        fs::rename(dir_, away());
        break;
    }
  }
  void allow() {
    if (!refused_) return;
    refused_ = false;
    switch (way) {
      case Way::fullDisk:
        fs::remove(filler());
        break;
      case Way::readOnly:
        ::chmod(dir_.c_str(), 0755);
        break;
      case Way::movedAway:
        fs::rename(away(), dir_);
        break;
    }
  }

  // What the operator is told the cause is.
  VelkiraWriteCause cause() const {
    return way == Way::fullDisk   ? VelkiraWriteCause::diskFull
           : way == Way::readOnly ? VelkiraWriteCause::noPermission
                                  : VelkiraWriteCause::folderGone;
  }

  Way way = Way::fullDisk;

 private:
  fs::path filler() const { return dir_ / "relleno.bin"; }
  fs::path away() const { return dir_.string() + "-fuera"; }

  fs::path dir_;
  bool mounted_ = false;
  bool refused_ = false;
};

class FullDataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
    useEngine(container, engine);
    useKeyringOnly(container, keyring);
  }
  void TearDown() override {
    toastsSeen.cancel();
    shell.reset();
    window.reset();
    container.dispose();
    settleApp();
  }

  void open(int width = 1280, int height = 720) {
    window = std::make_unique<UiWindow>(width, height);
    shell = std::make_unique<MainNavigationShell>(container);
    window->show(*shell);
    settle();
    VelkiraLayerHost* host = findFirst<VelkiraLayerHost>(window->window());
    ASSERT_NE(host, nullptr);
    toastsSeen = host->toasts().addListener([this](const std::optional<VelkiraToastMessage>&,
                                                   const std::optional<VelkiraToastMessage>& next) {
      if (next) toasts.push_back(next->message);
    });
  }
  void settle() {
    settleApp();
    window->settle();
    settleApp();
  }
  Gtk::Widget& named(const std::string& name) {
    Gtk::Widget* w = nullptr;
    runUntil(
        [&] {
          settle();
          return (w = findByName(window->window(), name)) != nullptr;
        },
        3000);
    if (!w) throw std::runtime_error("nothing shown is named " + name);
    return *w;
  }
  Gtk::Entry& field(const std::string& name) {
    for (Gtk::Entry* entry : findAll<Gtk::Entry>(window->window(), true)) {
      if (accessibleName(*entry) == name) return *entry;
    }
    throw std::runtime_error("no field named " + name);
  }
  // The toasts shown since the last look.
  std::vector<std::string> newToasts() {
    settle();
    std::vector<std::string> out(toasts.begin() + static_cast<long>(seen), toasts.end());
    seen = toasts.size();
    return out;
  }

  void flipOneAtATime() {
    shell->goTo(AppSection::settings);
    settle();
    named("Automáticos: una llamada a la vez");
    Gtk::Switch* toggle = nullptr;
    for (Gtk::Widget* w : findAllByName(window->window(), "Automáticos: una llamada a la vez")) {
      if (auto* s = dynamic_cast<Gtk::Switch*>(w)) toggle = s;
    }
    ASSERT_NE(toggle, nullptr);
    toggle->set_active(!toggle->get_active());
    settle();
  }
  bool oneAtATime() { return container.read(autoAnswerOneAtATimeProvider); }

  // A call rang on the line, was answered and hung up.
  std::string takeCall(const std::string& caller) {
    const SipCall call = engine->incomingCall("l1", "sip:" + caller + "@pbx");
    engine->connect(call.id);
    engine->endCall(call.id);
    settle();
    return call.id;
  }
  bool inHistory(const std::string& callId) {
    for (const CallLogEntry& e : container.read(callHistoryProvider)) {
      if (e.callId() == callId) return true;
    }
    return false;
  }

  void openContactForm(const std::string& name, const std::string& number) {
    shell->goTo(AppSection::contacts);
    settle();
    click(named("Agregar"));
    settle();
    typeText(field("Nombre"), name);
    typeText(field("Número"), number);
  }

  // The status screen's checks, as they stand now.
  std::vector<HealthCheck> healthChecks() {
    shell->goTo(AppSection::settings);
    settle();
    if (!findFirst<HealthScreen>(*shell, true)) {
      auto* tile = dynamic_cast<Gtk::Button*>(&named("Estado de la app"));
      if (!tile) throw std::runtime_error("no tile Estado de la app");
      tile->clicked();
      settle();
      if (!findFirst<HealthScreen>(*shell, true)) throw std::runtime_error("no status screen");
    }
    auto& checks = container.notifier(healthChecksProvider);
    checks.refresh();
    runUntil(
        [&] {
          settle();
          return checks.state().phase == HealthChecksState::Phase::ready;
        },
        5000);
    return checks.state().checks;
  }
  const HealthCheck* dataFolderCheck(const std::vector<HealthCheck>& checks) {
    for (const HealthCheck& c : checks) {
      if (c.title == kDataFolderCheckTitle) return &c;
    }
    return nullptr;
  }

  std::vector<std::vector<std::string>> rowIds(const char* database, const char* table) {
    return StorageTestEnv::query(env.db(database),
                                 std::string("SELECT id FROM ") + table + " ORDER BY id");
  }

  StorageTestEnv env;
  RefusingFolder folder{env.dataDir};
  std::shared_ptr<FakeSipEngine> engine = std::make_shared<FakeSipEngine>();
  std::shared_ptr<MemorySecretStore> keyring = std::make_shared<MemorySecretStore>();
  platform::state::Container container;
  std::unique_ptr<UiWindow> window;
  std::unique_ptr<MainNavigationShell> shell;
  platform::Subscription toastsSeen;
  std::vector<std::string> toasts;
  std::size_t seen = 0;
};

TEST_F(FullDataFolder, EachRefusedSaveIsToldOnceWithItsCauseAndClearsOnceSpaceIsBack) {
  auto importing = container.notifier(accountsProvider)
                       .import({lineModel("l1", {.label = "Recepción"})}, {}, false);
  ASSERT_TRUE(awaitTask(importing).isSuccess());
  engine->setRegistration("l1", RegistrationState::registered());
  open();
  // What is stored before the folder fills.
  const std::string firstCall = takeCall("201");
  openContactForm("Ana Pérez", "205");
  click(named("Guardar"));
  settle();
  ASSERT_EQ(container.read(contactsProvider).size(), 1u);
  const bool before = oneAtATime();
  ASSERT_TRUE(newToasts().empty());
  const auto storedCalls = rowIds("tavrin_app.db", "call_log");
  const auto storedContacts = rowIds("tavrin_app.db", "contacts");
  ASSERT_EQ(storedCalls.size(), 1u);
  ASSERT_EQ(storedContacts.size(), 1u);

  folder.refuse();
  const std::string why = velkiraWriteCauseText(folder.cause());

  // A setting: the switch keeps the change for this run, and says so once.
  flipOneAtATime();
  EXPECT_EQ(oneAtATime(), !before) << "memory keeps the operator's change";
  EXPECT_EQ(newToasts(),
            std::vector<std::string>{storeWriteNotice(StoreArea::settings, folder.cause())});
  writePng(window->window(), "full-data-folder-setting-1280x720");
  flipOneAtATime();
  flipOneAtATime();
  EXPECT_TRUE(newToasts().empty()) << "the same failure is not told at every write";

  // A call taken: listed for this run, told once.
  const std::string secondCall = takeCall("301");
  EXPECT_TRUE(inHistory(secondCall));
  EXPECT_EQ(newToasts(),
            std::vector<std::string>{storeWriteNotice(StoreArea::history, folder.cause())});
  const std::string thirdCall = takeCall("302");
  EXPECT_TRUE(inHistory(thirdCall));
  EXPECT_TRUE(newToasts().empty());

  // A contact: the form says why it was not saved, in one sentence, and stays.
  openContactForm("Beto Ruiz", "206");
  click(named("Guardar"));
  EXPECT_EQ(newToasts(), std::vector<std::string>{"No se pudo guardar el contacto: " + why + "."});
  EXPECT_EQ(container.read(contactsProvider).size(), 1u);
  EXPECT_NE(findLabel(window->window(), "Nuevo contacto"), nullptr) << "the form stays open";

  // The status screen says what is not saved and why.
  {
    const auto checks = healthChecks();
    const HealthCheck* data = dataFolderCheck(checks);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->level, HealthLevel::error);
    std::string capitalWhy = why;
    capitalWhy[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capitalWhy[0])));
    EXPECT_EQ(data->detail.rfind(capitalWhy + ": no se guardan los ajustes, el historial de "
                                              "llamadas ni la agenda.",
                                 0),
              0u)
        << data->detail;
    writePng(window->window(), "full-data-folder-health-1280x720");
    window->resize(1920, 1080);
    settle();
    writePng(window->window(), "full-data-folder-health-1920x1080");
    window->resize(1280, 720);
    settle();
  }
  EXPECT_TRUE(newToasts().empty());

  // Space is back: the next save succeeds and the message goes.
  folder.allow();
  openContactForm("Beto Ruiz", "206");
  click(named("Guardar"));
  settle();
  EXPECT_EQ(container.read(contactsProvider).size(), 2u);
  flipOneAtATime();
  EXPECT_TRUE(newToasts().empty());
  EXPECT_EQ(dataFolderCheck(healthChecks()), nullptr) << "nothing stands in the way of a save";

  // Nothing stored before was touched; the calls taken meanwhile are not there.
  EXPECT_EQ(rowIds("tavrin_app.db", "call_log"), storedCalls);
  std::vector<std::string> databases;
  for (const auto& entry : fs::directory_iterator(env.dataDir)) {
    if (entry.path().extension() != ".db") continue;
    databases.push_back(entry.path().filename().string());
    SCOPED_TRACE(entry.path().string());
    EXPECT_EQ(StorageTestEnv::query(entry.path(), "PRAGMA integrity_check"),
              (std::vector<std::vector<std::string>>{{"ok"}}));
  }
  std::sort(databases.begin(), databases.end());
  EXPECT_TRUE(
      std::includes(databases.begin(), databases.end(), kTheDatabases.begin(), kTheDatabases.end()))
      << "the settings' and the application's among " << ::testing::PrintToString(databases);
  (void)firstCall;
}

}  // namespace
}  // namespace tavrin
