// Lines whose passwords are in a keyring that has not answered yet (it starts
// after the program at login): the board's rows and the password-storage
// switch of Ajustes say that they wait for it, for as long as they wait, and
// stop saying it once the keyring answers and the lines register. Pictures at
// the operator's window sizes.
#include <gtest/gtest.h>

#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/async/main_context.h"
#include "src/features/account/data/account_repository.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/domain/keyring_texts.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/account/presentation/keyring_state_notifier.h"
#include "src/features/account/widgets/password_storage_tile.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/history/data/call_history_notifier.h"
#include "src/features/lines/widgets/line_row.h"
#include "src/features/lines/widgets/lines_screen.h"
#include "src/features/shell/presentation/shell_model.h"
#include "src/features/shell/widgets/main_navigation_shell.h"
#include "tests/features/account/data/test_secret_store.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/support/test_lines.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_render.h"
#include "tests/support/ui/ui_window.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/storage/velkira_storage.h"

namespace tavrin {
namespace {

using namespace testing_support;

class KeyringWaitInShell : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
    // An earlier run stored two automatic lines and a manual one, each with
    // its password, in a keyring that answered.
    auto answering = std::make_shared<MemorySecretStore>();
    {
      platform::state::Container first;
      useEngine(first, std::make_shared<FakeSipEngine>());
      useKeyringOnly(first, answering);
      Central north;
      north.id = "pbx-n";
      north.name = "Sede Norte";
      north.domain = "pbx";
      awaitTask(first.notifier(centralsProvider).save(north));
      ASSERT_TRUE(
          awaitTask(first.notifier(accountsProvider)
                        .import({lineModel("a", {.label = "Recepción"},
                                           {.autoRegister = true, .centralId = "pbx-n"}),
                                 lineModel("b", {.label = "Depósito"},
                                           {.autoRegister = true, .centralId = "pbx-n"}),
                                 lineModel("c", {.label = "Guardia"}, {.centralId = "pbx-n"})},
                                {{"a", "pw-a"}, {"b", "pw-b"}, {"c", "pw-c"}}, false))
              .isSuccess());
      settleApp();
      first.dispose();
      platform::drainMicrotasks();
    }
    env.restart();
    // This run: the keyring holds them but does not answer yet.
    silent->put("sip_passwords", *awaitTask(answering->read("sip_passwords")));
    silent->refuseReads = true;
    silent->reach = SecretStoreReach::notAnswering;
    useEngine(container, engine);
    useKeyringOnly(container, silent);
    awaitTask(container.notifier(callHistoryProvider).firstLoad());
  }
  void TearDown() override {
    shell.reset();
    settleApp();
    container.dispose();
    platform::drainMicrotasks();
  }

  void open(UiWindow& window, AppSection section) {
    if (!shell) {
      shell = std::make_unique<MainNavigationShell>(container);
      window.show(*shell);
    }
    shell->goTo(section);
    step(window);
  }
  void step(UiWindow& window) {
    settleApp();
    window.settle();
    settleApp();
    window.settle();
  }
  LineRow* row(const std::string& title) {
    for (LineRow* r : findAll<LineRow>(*shell)) {
      if (r->view().title == title) return r;
    }
    return nullptr;
  }
  // What the row shows of its line's wait, and its switch's name.
  struct Shown {
    bool note = false;
    std::string switchName;
  };
  Shown shown(const std::string& title) {
    LineRow* r = row(title);
    if (!r) {
      ADD_FAILURE() << "no row " << title;
      return {};
    }
    Shown out;
    out.note = findLabel(*r, lineKeyringTexts(LineKeyringWait::keyring).note) != nullptr;
    for (Gtk::Switch* s : findAll<Gtk::Switch>(*r)) out.switchName = accessibleName(*s);
    return out;
  }
  std::string storageSubtitle() {
    auto* tile = findFirst<PasswordStorageTile>(*shell, true);
    if (!tile) return "(no tile)";
    std::string text;
    for (Gtk::Label* l : findAll<Gtk::Label>(*tile, true)) {
      if (l->get_text().raw().starts_with("Sí")) text = l->get_text();
    }
    return text;
  }

  // At both sizes, once the keyring reads as `reach`: the automatic lines'
  // rows show the note and switch name of `wait` (and not those of a keyring
  // that does not answer), the manual line's switch stays as it was, and
  // Ajustes' storage tile says `subtitle`. Pictures of both screens, named
  // after `picture`.
  void expectTheBoardAndAjustesSay(KeyringReach reach, LineKeyringWait wait,
                                   const std::string& subtitle, const std::string& picture) {
    const LineKeyringTexts texts = lineKeyringTexts(wait);
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
      const std::string size = std::to_string(w) + "x" + std::to_string(h);
      SCOPED_TRACE(size);
      UiWindow window(w, h);
      open(window, AppSection::lines);
      ASSERT_TRUE(runUntil([&] {
        step(window);
        return row("Recepción") && container.read(keyringStateProvider).reach == reach;
      }));
      step(window);
      LineRow* r = row("Recepción");
      ASSERT_TRUE(r);
      EXPECT_NE(findLabel(*r, texts.note), nullptr);
      EXPECT_EQ(shown("Recepción").switchName, texts.switchTooltip);
      EXPECT_FALSE(shown("Recepción").note)
          << "not told to wait for a keyring that does not answer";
      EXPECT_EQ(shown("Guardia").switchName, "Inactiva: activar")
          << "it does not register by itself";
      writePng(window.window(), "lines-" + picture + "-" + size);
      open(window, AppSection::settings);
      EXPECT_EQ(storageSubtitle(), subtitle);
      writePng(window.window(), "settings-" + picture + "-" + size);
      shell.reset();
      settleApp();
    }
  }

  StorageTestEnv env;
  std::shared_ptr<TestSecretStore> silent = std::make_shared<TestSecretStore>();
  std::shared_ptr<FakeSipEngine> engine = std::make_shared<FakeSipEngine>();
  platform::state::Container container;
  std::unique_ptr<MainNavigationShell> shell;
};

TEST_F(KeyringWaitInShell, TheBoardAndAjustesSayWhichLinesWaitForAsLongAsTheyWait) {
  UiWindow window(1280, 720);
  open(window, AppSection::lines);
  ASSERT_TRUE(runUntil([&] {
    step(window);
    return row("Recepción") && container.read(keyringStateProvider).keyringAwaited();
  }));
  EXPECT_TRUE(shown("Recepción").note);
  EXPECT_TRUE(shown("Depósito").note);
  EXPECT_EQ(shown("Recepción").switchName,
            lineKeyringTexts(LineKeyringWait::keyring).switchTooltip);
  EXPECT_FALSE(shown("Guardia").note) << "a manual line waits for nobody";
  EXPECT_EQ(shown("Guardia").switchName, "Inactiva: activar");
  writePng(window.window(), "lines-keyring-wait-1280x720");

  open(window, AppSection::settings);
  EXPECT_EQ(storageSubtitle(),
            "Sí, pero el llavero del sistema no responde todavía: 2 líneas esperan para "
            "registrarse (Recepción, Depósito). Las contraseñas no se perdieron: se registran "
            "solas cuando el llavero responda.");
  writePng(window.window(), "settings-keyring-wait-1280x720");

  // The keyring answers: the lines register on their own and nothing waits.
  silent->refuseReads = false;
  ASSERT_TRUE(runUntil(
      [&] {
        step(window);
        return engine->commandsOf("registerAccount").size() == 2 &&
               !container.read(keyringStateProvider).keyringAwaited();
      },
      15000));
  EXPECT_EQ(storageSubtitle(),
            "Sí: cifradas en el llavero (Llavero de macOS, gnome-keyring, Windows)");
  open(window, AppSection::lines);
  EXPECT_FALSE(shown("Recepción").note);
  EXPECT_FALSE(shown("Depósito").note);
  EXPECT_EQ(shown("Guardia").switchName, "Inactiva: activar");
}

TEST_F(KeyringWaitInShell, Pictures) {
  UiWindow window(1920, 1080);
  open(window, AppSection::lines);
  ASSERT_TRUE(runUntil([&] {
    step(window);
    return row("Recepción") && container.read(keyringStateProvider).keyringAwaited();
  }));
  writePng(window.window(), "lines-keyring-wait-1920x1080");
  open(window, AppSection::settings);
  writePng(window.window(), "settings-keyring-wait-1920x1080");
}

}  // namespace
}  // namespace tavrin

namespace tavrin {
namespace {

// A desktop without any keyring: nothing to wait for. The rows and Ajustes
// say there is no keyring here and how to go on, and no line waits.
TEST_F(KeyringWaitInShell, WithoutAKeyringTheBoardAndAjustesSayHowToGoOn) {
  silent->reach = SecretStoreReach::absent;
  // A folder that keeps nothing in a keyring (restored without passwords,
  // say): its record names no line.
  awaitTask(VelkiraStorage::remove(kPasswordKeyringKey));
  settleApp();
  expectTheBoardAndAjustesSay(
      KeyringReach::absent, LineKeyringWait::noKeyring,
      "Sí, pero no hay llavero del sistema en este escritorio: Recepción, Depósito no "
      "tienen dónde guardar su contraseña. Editá cada una y elegí \"Guardar sin cifrar\", "
      "o apagá este interruptor para guardar las contraseñas sin cifrar en un archivo.",
      "no-keyring");
}

}  // namespace
}  // namespace tavrin

namespace tavrin {
namespace {

// The keyring off the bus, and the folder's record says its lines'
// passwords are kept there: it is not running yet. The rows and Ajustes say
// the lines wait for it and register when it starts, with the file offered
// as the other way; nothing says there is no keyring here.
TEST_F(KeyringWaitInShell, AKeyringNotRunningYetTheBoardAndAjustesSayTheLinesWaitForIt) {
  silent->reach = SecretStoreReach::absent;
  expectTheBoardAndAjustesSay(
      KeyringReach::stopped, LineKeyringWait::keyringStopped,
      "Sí, pero el llavero del sistema no está en marcha todavía: 2 líneas esperan para "
      "registrarse (Recepción, Depósito). Se registran solas cuando arranque, sin volver "
      "a cargar las contraseñas; o editá cada una y elegí \"Guardar sin cifrar\".",
      "keyring-not-running");
}

}  // namespace
}  // namespace tavrin
