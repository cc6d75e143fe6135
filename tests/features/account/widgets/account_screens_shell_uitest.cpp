// The account screens where the operator sees them: in the settings section
// of the navigation shell, with lines on two centrals, at the operator's
// three window sizes. Pictures of the grouped list, the empty form, the
// form's errors and a saved line's form down to its audio, and of what the
// form opens (its questions, a central, the answering machine).
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/state/container.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/presentation/account_edit_model.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/account/presentation/password_storage.h"
#include "src/features/account/widgets/password_storage_tile.h"
#include "src/features/account/widgets/plain_password_warning.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/settings/widgets/settings_screen.h"
#include "src/features/shell/widgets/main_navigation_shell.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/support/two_centrals.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_input.h"
#include "tests/support/ui/ui_render.h"
#include "tests/support/ui/ui_window.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/ui/navigation/velkira_stack_controller.h"
#include "velkira/src/ui/widgets/velkira_modal.h"
#include "velkira/src/ui/widgets/velkira_modal_layer.h"

namespace tavrin {
namespace {

using namespace testing_support;

// Runs the real shell in a real window over a container fed by a fake SIP engine and an in-memory
// keyring. SetUp stores the data once. Each test then calls open() per window size and resets the
// shell and window itself before the next size, so the saved lines carry over from one size to the
// next.
class AccountScreensInShell : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body but still run TearDown, which copes
    // because resetting an empty unique_ptr does nothing.
    ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
    // The engine and the keyring are put in place before accountsProvider is first used below, so
    // the saves already run against them.
    useEngine(container, engine);
    useKeyringOnly(container, keyring);
    testing_support::saveTwoCentrals(container);
    struct Line {
      const char* id;
      const char* user;
      const char* label;
      const char* central;
    };
    // Two lines on pbx-1 and one on pbx-2 give the list two groups. Only acc-1 has tags, and acc-2
    // has an empty label, which is left unset rather than stored as an empty string.
    for (const Line& l :
         {Line{"acc-1", "201", "Recepción", "pbx-1"}, Line{"acc-2", "202", "", "pbx-1"},
          Line{"acc-3", "301", "Mostrador", "pbx-2"}}) {
      SipAccount a;
      a.id = l.id;
      a.username = l.user;
      if (*l.label) a.label = l.label;
      if (a.id == "acc-1") a.tags = {"Ventas", "Turno noche"};
      awaitTask(container.notifier(accountsProvider)
                    .save(a, std::string(l.central), "clave", a.id != "acc-3"));
    }
    settleApp();
  }
  void TearDown() override {
    // The shell goes first, while the window showing it and the container it was built on still
    // exist.
    shell.reset();
    window.reset();
    container.dispose();
    settleApp();
  }
  void open(int width, int height) {
    window = std::make_unique<UiWindow>(width, height);
    shell = std::make_unique<MainNavigationShell>(container);
    window->show(*shell);
    shell->goTo(AppSection::settings);
    settleAll();
  }
  void settleAll() {
    // Work finished by the application can leave work for the widgets, and the other way round, so
    // the pair runs three times. This is a fixed number of rounds, not a wait until idle.
    for (int i = 0; i < 3; ++i) {
      settleApp();
      settle(*shell);
    }
  }
  // Gives an empty string when there is no stack, no top page or no title, so a comparison fails
  // with a readable message instead of dereferencing null.
  std::string topTitle() {
    auto s = shell->panelOf(AppSection::settings)->paneStack();
    return s && s->top() && s->top()->title ? *s->top()->title : "";
  }
  // A missing widget ends only this helper, not the test that called it, so the callers check the
  // title or a control afterwards.
  void tap(const std::string& name) {
    Gtk::Widget* w = findByName(*shell, name);
    ASSERT_NE(w, nullptr) << name;
    // A button's signal is emitted directly, with no pointer position, so it need not be scrolled
    // into view. Other widgets, such as rows, get a simulated click.
    if (auto* button = dynamic_cast<Gtk::Button*>(w)) {
      button->clicked();
    } else {
      click(*w);
    }
    settleAll();
  }
  // The shown form scrolled to its end.
  void scrollToEnd() {
    for (auto* scroller : findAll<Gtk::ScrolledWindow>(*shell, true)) {
      auto adjustment = scroller->get_vadjustment();
      // The largest value an adjustment accepts is upper minus page size: content 1500 high in a
      // 600 high view scrolls to 900, and content that just fits stays at 0.
      adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    }
    settleAll();
  }

  // Members are destroyed in reverse order, so the storage environment, declared first, outlives
  // the container and the widgets.
  StorageTestEnv env;
  std::shared_ptr<FakeSipEngine> engine = std::make_shared<FakeSipEngine>();
  std::shared_ptr<MemorySecretStore> keyring = std::make_shared<MemorySecretStore>();
  platform::state::Container container;
  std::unique_ptr<UiWindow> window;
  std::unique_ptr<MainNavigationShell> shell;
};

TEST_F(AccountScreensInShell, TheListGroupedByCentralAndTheFormAtBothSizes) {
  for (const auto& [width, height] :
       {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{800, 600}}) {
    SCOPED_TRACE(width);
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    open(width, height);
    tap("Cuentas SIP");
    ASSERT_EQ(topTitle(), "Cuentas SIP");
    EXPECT_NE(findLabel(*shell, "OFICINA CENTRAL"), nullptr);
    EXPECT_NE(findLabel(*shell, "SUCURSAL"), nullptr);
    EXPECT_NE(findByName(*shell, "Central: todas"), nullptr);
    writePng(window->window(), "accounts_list_two_centrals_" + size);

    tap("Agregar cuenta");
    ASSERT_EQ(topTitle(), "Nueva cuenta");
    writePng(window->window(), "account_edit_empty_shell_" + size);
    // Saving the empty form must keep it open with its errors, which is why a single pop() below
    // is enough to return to the list.
    tap("Guardar sin registrar");
    EXPECT_NE(findLabel(*shell, "Elegí o creá una central"), nullptr)
        << "two centrals and none preselected";
    EXPECT_NE(findLabel(*shell, "Obligatorio"), nullptr);
    EXPECT_NE(findLabel(*shell, "Obligatoria"), nullptr);
    writePng(window->window(), "account_edit_errors_shell_" + size);
    shell->panelOf(AppSection::settings)->paneStack()->pop();
    settleAll();

    // The row is found by label and state together, so this also requires acc-1 to be shown as
    // registered.
    tap("Recepción · Registrada");
    ASSERT_EQ(topTitle(), "Editar cuenta");
    EXPECT_NE(findByName(*shell, "Editar central"), nullptr);
    scrollToEnd();
    writePng(window->window(), "account_edit_existing_shell_" + size);
    shell.reset();
    window.reset();
    settleApp();
  }
}

// What the account form opens, and the plain-password question of the
// settings screen, at the operator's three window sizes: each opened as the
// operator opens it, showing a control only it has, drawn and checked
// (writePng), then closed.
TEST_F(AccountScreensInShell, EverySheetAndQuestionOfTheFormAtTheOperatorsSizes) {
  const auto taps = [this](std::vector<std::string> names) {
    // The names are copied into the returned function, because the parameter is gone by the time
    // the table runs it.
    return [this, names] {
      for (const std::string& name : names) tap(name);
    };
  };
  // Six rows, each opened at three sizes, make eighteen pictures. Every open function starts from
  // the root settings page.
  const struct {
    const char* picture;
    std::function<void()> open;
    const char* control;  // shown by this screen alone
  } screens[] = {
      {"account-delete-question", taps({"Cuentas SIP", "Recepción · Registrada", "Borrar cuenta"}),
       "Sí, borrar"},
      {"account-new-central", taps({"Cuentas SIP", "Agregar cuenta", "Nueva central"}),
       "Transporte"},
      {"account-edit-central", taps({"Cuentas SIP", "Recepción · Registrada", "Editar central"}),
       "Códigos de esta central"},
      {"account-answering-machine",
       taps({"Cuentas SIP", "Recepción · Registrada", "Contestador automático: No"}),
       "Demora antes de atender"},
      {"plain-password-question",
       [this] {
         auto* toggle = findFirst<PasswordStorageTile>(*shell, true);
         ASSERT_NE(toggle, nullptr);
         auto* onOff = findFirst<Gtk::Switch>(*toggle, true);
         ASSERT_NE(onOff, nullptr);
         EXPECT_EQ(accessibleName(*onOff), PasswordStorageTile::kTitle);
         click(*onOff);
         settleAll();
       },
       "Guardar sin cifrar"},
      // The same question after the keyring refused a password, with why.
      {"plain-password-question-keyring-refused",
       [this] {
         auto* settings = findFirst<SettingsScreen>(*shell, true);
         ASSERT_NE(settings, nullptr);
         // Detached because the question waits for an answer that comes only when the loop below
         // dismisses it. The widget and container are passed as parameters, not captured: the
         // lambda object dies after this statement while the suspended coroutine keeps its
         // parameters.
         platform::detach(
             [](Gtk::Widget& at, platform::state::Container& c) -> platform::Task<void> {
               auto offer = offerPlainPasswordStorage(at, c, std::make_shared<int>(0),
                                                      std::string(kKeyringRefusedReason));
               co_await offer;
             }(*settings, container));
         settleAll();
         ASSERT_NE(findLabel(window->window(), kKeyringRefusedReason), nullptr);
       },
       "Guardar sin cifrar"},
  };
  for (const auto& [width, height] :
       {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{800, 600}}) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    open(width, height);
    for (const auto& screen : screens) {
      SCOPED_TRACE(std::string(screen.picture) + " at " + size);
      screen.open();
      // Searched from the window rather than the shell, as the modal layers are below.
      EXPECT_NE(findByName(window->window(), screen.control), nullptr) << screen.control;
      writePng(window->window(), std::string(screen.picture) + "-" + size);
      // Closes one layer per round until none is left. A refused dismissal ends the test, which
      // keeps this from looping forever.
      while (auto* layer = findFirst<VelkiraModalLayer>(window->window(), true)) {
        ASSERT_TRUE(VelkiraModal::dismissFrom(layer->surface()));
        settleAll();
      }
      // Some rows leave pages pushed under the question, and the next row's first tap needs the
      // root page.
      shell->panelOf(AppSection::settings)->paneStack()->popToRoot();
      settleAll();
      EXPECT_EQ(topTitle(), "Ajustes");
    }
    shell.reset();
    window.reset();
    settleApp();
  }
  // The delete question was opened once per size and dismissed each time, so the three lines from
  // SetUp must remain.
  EXPECT_EQ(container.read(accountsProvider).size(), 3u) << "nothing was deleted";
  // The plain-password question was raised twice per size, six times in all, and dismissing it
  // must not count as consent.
  EXPECT_FALSE(container.read(plainPasswordStorageProvider)) << "the passwords stay in the keyring";
}

}  // namespace
}  // namespace tavrin
