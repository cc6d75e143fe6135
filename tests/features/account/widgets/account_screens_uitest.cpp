// The account and central screens in a real stack screen on the fake engine
// and real settings files: an operator creates a central from the account
// form, a line on it, edits the line and deletes it; the form's checks; and
// pictures at the two window sizes.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/state/container.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/account/widgets/account_screens.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_input.h"
#include "tests/support/ui/ui_render.h"
#include "tests/support/ui/ui_window.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/ui/navigation/velkira_stack_controller.h"
#include "velkira/src/ui/navigation/velkira_stack_screen.h"
#include "velkira/src/ui/widgets/velkira_layer_host.h"

namespace tavrin {
namespace {

using namespace testing_support;

class AccountScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
    useEngine(container, engine);
    useKeyringOnly(container, keyring);
  }
  void TearDown() override {
    screen.reset();
    host.reset();
    stack.reset();
    settleApp();
    container.dispose();
    settleApp();
  }

  void open(UiWindow& window) {
    stack = VelkiraStackController::create(accountsSettingsScreen(container));
    screen = std::make_unique<VelkiraStackScreen>(stack);
    host = std::make_unique<VelkiraLayerHost>();
    host->setContent(*screen);
    window.show(*host);
  }
  void settleAll(UiWindow& window) {
    for (int i = 0; i < 3; ++i) {
      settleApp();
      window.settle();
    }
  }
  std::string top() const { return stack->top() ? stack->top()->stackable->stackTitle() : ""; }
  // The field's entry (its title label carries the same name).
  Gtk::Entry& entry(const std::string& name) {
    for (auto* e : findAll<Gtk::Entry>(*host)) {
      if (accessibleName(*e) == name) return *e;
    }
    throw std::runtime_error("no field " + name);
  }
  void press(UiWindow& window, const std::string& name) {
    Gtk::Widget* w = findByName(*host, name);
    ASSERT_NE(w, nullptr) << name;
    // A button is activated as assistive technology does it: the long form
    // may have it scrolled out of the window.
    if (auto* button = dynamic_cast<Gtk::Button*>(w)) {
      button->clicked();
    } else {
      click(*w);
    }
    settleAll(window);
  }
  static std::string note(Gtk::Widget& root, const std::string& text) {
    return findLabel(root, text) ? text : std::string("(missing) ") + text;
  }

  StorageTestEnv env;
  std::shared_ptr<FakeSipEngine> engine = std::make_shared<FakeSipEngine>();
  std::shared_ptr<MemorySecretStore> keyring = std::make_shared<MemorySecretStore>();
  platform::state::Container container;
  std::shared_ptr<VelkiraStackController> stack;
  std::unique_ptr<VelkiraStackScreen> screen;
  std::unique_ptr<VelkiraLayerHost> host;
};

TEST_F(AccountScreens, ACentralAndALineAreCreatedEditedAndDeletedFromTheWindow) {
  UiWindow window(1280, 720);
  open(window);
  settleAll(window);
  EXPECT_EQ(top(), "Cuentas SIP");
  EXPECT_NE(findLabel(*host, "Todavía no hay cuentas. Agregá una para registrarte en una central."),
            nullptr);

  press(window, "Agregar cuenta");
  EXPECT_EQ(top(), "Nueva cuenta");
  EXPECT_NE(findLabel(*host, "Todavía no hay centrales: creá una con +"), nullptr);
  writePng(window.window(), "account_edit_empty_1280x720");
  window.resize(1920, 1080);
  settleAll(window);
  writePng(window.window(), "account_edit_empty_1920x1080");
  window.resize(1280, 720);
  settleAll(window);

  // The checks, before anything is saved.
  auto* advanced = findFirst<Gtk::Expander>(*host);
  ASSERT_NE(advanced, nullptr);
  EXPECT_FALSE(advanced->get_expanded()) << "closed while the authentication user is empty";
  advanced->set_expanded(true);
  settleAll(window);
  entry("Usuario de autenticación").set_text("clave9");
  entry("Contraseña SIP").set_text("clave9");
  press(window, "Guardar sin registrar");
  EXPECT_EQ(note(*host, "Elegí o creá una central"), "Elegí o creá una central");
  EXPECT_EQ(note(*host, "Obligatorio"), "Obligatorio");
  EXPECT_EQ(note(*host, "Es la contraseña: va en \"Contraseña SIP\", no acá"),
            "Es la contraseña: va en \"Contraseña SIP\", no acá");
  EXPECT_TRUE(container.read(accountsProvider).empty());
  writePng(window.window(), "account_edit_errors_1280x720");
  window.resize(1920, 1080);
  settleAll(window);
  writePng(window.window(), "account_edit_errors_1920x1080");
  window.resize(1280, 720);
  settleAll(window);
  entry("Usuario de autenticación").set_text("");
  entry("Interno").set_text("10a1");
  EXPECT_EQ(entry("Interno").get_text(), "101") << "only digits are typed";

  // A central from the form's add button becomes the form's central.
  press(window, "Nueva central");
  EXPECT_EQ(top(), "Nueva central");
  entry("Host o IP").set_text(" pbx.example ");
  entry("Puerto").set_text("0");
  press(window, "Guardar");
  EXPECT_NE(findLabel(*host, "Puerto inválido"), nullptr);
  entry("Puerto").set_text("5080");
  press(window, "Guardar");
  EXPECT_EQ(top(), "Nueva cuenta");
  ASSERT_EQ(container.read(centralsProvider).size(), 1u);
  EXPECT_NE(findLabel(*host, "pbx.example:5080 · UDP"), nullptr);
  EXPECT_NE(findLabel(*host, "Guardada: pbx.example"), nullptr);
  // The toast lies over the lower part of the window until it goes.
  runUntil([&] { return !findLabel(*host, "Guardada: pbx.example"); }, 6000);

  entry("Nombre de la línea (opcional)").set_text("Recepción");
  entry("Etiquetas (opcional)").set_text(" Ventas, ,Turno noche, Ventas");
  press(window, "Guardar y registrar");
  EXPECT_EQ(top(), "Cuentas SIP");
  ASSERT_EQ(container.read(accountsProvider).size(), 1u);
  const SipAccount saved = container.read(accountsProvider).front().account();
  EXPECT_EQ(saved.domain, "pbx.example");
  EXPECT_EQ(saved.port, 5080);
  EXPECT_EQ(saved.tags, (std::vector<std::string>{"Ventas", "Turno noche"}));
  EXPECT_EQ(engine->commandTexts().size() > 0, true);
  EXPECT_NE(findLabel(*host, "PBX.EXAMPLE"), nullptr);
  EXPECT_NE(findLabel(*host, "Interno 101 · Registro al abrir: Sí · Ventas, Turno noche"), nullptr);

  // Edit: the saved password fills the field; a new label is kept.
  runUntil([&] { return !findLabel(*host, "Registrada: Recepción"); }, 6000);
  press(window, "Recepción · Registrada");
  EXPECT_EQ(top(), "Editar cuenta");
  EXPECT_EQ(entry("Contraseña SIP").get_text(), "clave9");
  EXPECT_FALSE(entry("Contraseña SIP").get_visibility()) << "hidden until the eye is pressed";
  press(window, "Mostrar contraseña");
  EXPECT_TRUE(entry("Contraseña SIP").get_visibility());
  entry("Nombre de la línea (opcional)").set_text("Mostrador");
  press(window, "Guardar sin registrar");
  EXPECT_EQ(top(), "Cuentas SIP");
  EXPECT_EQ(container.read(accountsProvider).front().account().label, "Mostrador");

  // A second central makes the filter chip appear.
  Central other;
  other.id = "pbx-2";
  other.name = "Sucursal";
  other.domain = "suc.example";
  awaitTask(container.notifier(centralsProvider).save(other));
  settleAll(window);
  EXPECT_NE(findByName(*host, "Central: todas"), nullptr);
  writePng(window.window(), "accounts_list_1280x720");
  window.resize(1920, 1080);
  settleAll(window);
  writePng(window.window(), "accounts_list_1920x1080");

  // Delete, after asking.
  press(window, "Mostrador · Sin registrar");
  press(window, "Borrar cuenta");
  EXPECT_NE(findLabel(*host, "Se desregistra y se borra Mostrador, con su contraseña."), nullptr);
  press(window, "Sí, borrar");
  settleAll(window);
  EXPECT_EQ(top(), "Cuentas SIP");
  EXPECT_TRUE(container.read(accountsProvider).empty());
  EXPECT_FALSE(keyring->entries().count("sip_passwords") &&
               keyring->entries().at("sip_passwords").find("clave9") != std::string::npos);
}

}  // namespace
}  // namespace tavrin
