// The account and central screens in a real stack screen on the fake engine
// and real settings files: an operator creates a central from the account
// form, a line on it, edits the line and deletes it; the form's checks; a
// keyring that refuses the password; the line's, the central's and a
// contact's audio fields; and pictures at the two window sizes.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/channel/method_channel.h"
#include "platform/state/container.h"
#include "src/features/account/data/account_repository.h"
#include "src/features/account/data/file_secret_store.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/data/secure_secret_store.h"
#include "src/features/account/presentation/account_edit_model.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/account/presentation/password_storage.h"
#include "src/features/account/widgets/account_screens.h"
#include "src/features/account/widgets/password_storage_tile.h"
#include "src/features/audio/data/audio_settings_notifier.h"
#include "src/features/audio/data/ringtone_settings_notifier.h"
#include "src/features/audio/presentation/audio_routes.h"
#include "src/features/audio/presentation/line_audio_profile.h"
#include "src/features/autoanswer/data/auto_answer_repository.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/centrals/widgets/central_screens.h"
#include "src/features/contacts/data/contacts_notifier.h"
#include "src/features/contacts/widgets/contact_edit_screen.h"
#include "src/features/lines/data/call_mute_defaults_notifier.h"
#include "tests/features/account/data/test_secret_store.h"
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
#include "velkira/src/storage/velkira_storage.h"
#include "velkira/src/ui/navigation/velkira_stack_controller.h"
#include "velkira/src/ui/navigation/velkira_stack_screen.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"
#include "velkira/src/ui/widgets/velkira_layer_host.h"

namespace tavrin {
namespace {

using namespace testing_support;

// Drives the real widgets by their accessible names and then checks both sides: what the window
// shows, and what the providers, the password stores and the disk hold. A test opens a first
// screen, settles the loop, and acts through helpers that search under the shared host, so a
// screen must be up before any of them is used. Each action settles again, so the check can follow
// on the next line. The derived fixtures swap the password stores or add a central, an audio
// profile and ringtones, while engine, container and widget members stay those of this base.
// Teardown removes the widgets before it disposes the container they were built with.
class AccountScreens : public ::testing::Test {
 protected:
  // A failed assertion here makes gtest skip the test body, so without a display no widget is
  // built. The engine and the keyring are put into the container before a test reads a provider
  // from it.
  void SetUp() override {
    ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
    useEngine(container, engine);
    useKeyringOnly(container, keyring);
  }
  void TearDown() override {
    // Widgets first, container last: the settle in between runs what their destruction queued
    // while the container still works, and the second one drains what disposing it queued.
    screen.reset();
    host.reset();
    stack.reset();
    settleApp();
    container.dispose();
    settleApp();
  }

  void open(UiWindow& window) { open(window, accountsSettingsScreen(container)); }
  // The host and the screen are passed on by reference, so the members keep them alive after this
  // returns. The window is a local of the test and is therefore gone before TearDown drops the
  // host.
  void open(UiWindow& window, std::shared_ptr<VelkiraStackable> first) {
    stack = VelkiraStackController::create(std::move(first));
    screen = std::make_unique<VelkiraStackScreen>(stack);
    host = std::make_unique<VelkiraLayerHost>();
    host->setContent(*screen);
    window.show(*host);
  }
  // Work on the app's loop can change widgets, and laying those out can queue more work, so the
  // two are alternated for a fixed three rounds. What takes longer, such as a toast going away, is
  // waited for with runUntil.
  void settleAll(UiWindow& window) {
    for (int i = 0; i < 3; ++i) {
      settleApp();
      window.settle();
    }
  }
  // An empty stack gives "", so a comparison with a title fails in the normal way instead of
  // crashing.
  std::string top() const { return stack->top() ? stack->top()->stackable->stackTitle() : ""; }
  // The field's entry (its title label carries the same name).
  Gtk::Entry& entry(const std::string& name) {
    // Matches the whole accessible name. A missing field throws, which gtest reports as a failure
    // of the test, so callers can use the reference without a check.
    for (auto* e : findAll<Gtk::Entry>(*host)) {
      if (accessibleName(*e) == name) return *e;
    }
    throw std::runtime_error("no field " + name);
  }
  // The assertion returns from this helper alone: after a missing widget the test goes on, and its
  // later checks may fail as a consequence. Look at the first failure.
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
  // The drop-down of that name and the texts of its entries. One in a
  // folded block ("Audio de la línea" of a new line) is unfolded first, as
  // the operator would.
  Gtk::ComboBoxText& dropdown(const std::string& name) {
    // The first pass looks at the form as it is; if nothing matches, every expander is opened,
    // laid out, and the search runs once more. The side effect is that the other folded blocks
    // stay open too.
    for (int attempt = 0; attempt < 2; ++attempt) {
      for (auto* c : findAll<Gtk::ComboBoxText>(*host, true)) {
        if (accessibleName(*c) == name) return *c;
      }
      for (auto* block : findAll<Gtk::Expander>(*host, true)) {
        block->set_expanded(true);
      }
      testing_support::settle(*host);
    }
    throw std::runtime_error("no drop-down " + name);
  }
  // Copies the first text column of the drop-down's model, in row order, so the result stays valid
  // when the list is rebuilt later.
  std::vector<std::string> entries(const std::string& name) {
    std::vector<std::string> out;
    auto model = dropdown(name).get_model();
    for (const auto& row : model->children()) {
      Glib::ustring text;
      row.get_value(0, text);
      out.push_back(text);
    }
    return out;
  }
  // Turns the text into a row number and selects that row, which fires the same change signal as
  // an operator's choice. With the five ringtone entries of a new line, "Es un juego" is row 3.
  // The first of two equal texts wins, and a text that is not there records a failure without
  // stopping the test.
  void choose(UiWindow& window, const std::string& name, const std::string& entry) {
    const auto all = entries(name);
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (all[i] == entry) {
        dropdown(name).set_active(static_cast<int>(i));
        settleAll(window);
        return;
      }
    }
    ADD_FAILURE() << "no entry " << entry << " in " << name;
  }
  // The cast gives null both when nothing has that name and when the widget found is not a switch,
  // so one check covers the two.
  Gtk::Switch& toggle(const std::string& name) {
    auto* w = dynamic_cast<Gtk::Switch*>(findByName(*host, name, true));
    if (!w) throw std::runtime_error("no switch " + name);
    return *w;
  }
  // Returns the text itself when a label shows it, and a marked copy otherwise, so that a failed
  // EXPECT_EQ prints which message was missing instead of a bare null.
  static std::string note(Gtk::Widget& root, const std::string& text) {
    return findLabel(root, text) ? text : std::string("(missing) ") + text;
  }

  // Declared first, so it is built before and destroyed after everything below that may use the
  // storage. Derived fixtures also read its dataDir in their own member initializers.
  StorageTestEnv env;
  std::shared_ptr<FakeSipEngine> engine = std::make_shared<FakeSipEngine>();
  std::shared_ptr<MemorySecretStore> keyring = std::make_shared<MemorySecretStore>();
  platform::state::Container container;
  // Null until a screen is opened. The helpers dereference host unchecked; top() also needs stack,
  // which stays null when a fixture shows a lone tile in the host.
  std::shared_ptr<VelkiraStackController> stack;
  std::unique_ptr<VelkiraStackScreen> screen;
  std::unique_ptr<VelkiraLayerHost> host;
};

// One continuous session: every step works on the state the one before it left, so a step can't be
// moved or dropped without looking at those after it.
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
  // Back to the small size after each large picture, so the steps that follow run in the tighter
  // layout.
  window.resize(1280, 720);
  settleAll(window);

  // The checks, before anything is saved.
  auto* advanced = findFirst<Gtk::Expander>(*host);
  // The lookup takes the first expander of the form, which has to be the block with the
  // authentication user; the line's audio has an expander of its own.
  ASSERT_NE(advanced, nullptr);
  EXPECT_FALSE(advanced->get_expanded()) << "closed while the authentication user is empty";
  advanced->set_expanded(true);
  settleAll(window);
  // One save has to raise three complaints at once: no central exists, the extension is empty, and
  // the authentication user equals the password.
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
  // Cleared because the check against the password would otherwise refuse the real save further
  // down. The password itself stays typed and is what gets stored.
  entry("Usuario de autenticación").set_text("");
  entry("Interno").set_text("10a1");
  EXPECT_EQ(entry("Interno").get_text(), "101") << "only digits are typed";

  // A central from the form's add button becomes the form's central.
  press(window, "Nueva central");
  EXPECT_EQ(top(), "Nueva central");
  // The blanks around the host test trimming, since the form's central, the toast and the saved
  // domain must all read "pbx.example". Port 0 is refused with the screen left open, so 5080 can
  // be typed over it without entering the host again.
  entry("Host o IP").set_text(" pbx.example ");
  entry("Puerto").set_text("0");
  press(window, "Guardar");
  EXPECT_NE(findLabel(*host, "Puerto inválido"), nullptr);
  entry("Puerto").set_text("5080");
  press(window, "Guardar");
  EXPECT_EQ(top(), "Nueva cuenta");
  ASSERT_EQ(container.read(centralsProvider).size(), 1u);
  // The new central is shown as the form's choice without being picked from the list. The test
  // never touched the transport, so UDP is the default.
  EXPECT_NE(findLabel(*host, "pbx.example:5080 · UDP"), nullptr);
  EXPECT_NE(findLabel(*host, "Guardada: pbx.example"), nullptr);
  // The toast lies over the lower part of the window until it goes.
  runUntil([&] { return !findLabel(*host, "Guardada: pbx.example"); }, 6000);

  entry("Nombre de la línea (opcional)").set_text("Recepción");
  // Split at the commas this gives " Ventas", " ", "Turno noche" and " Ventas". Trimming, dropping
  // the blank one and dropping the repeat leaves "Ventas" and "Turno noche", in the order typed.
  entry("Etiquetas (opcional)").set_text(" Ventas, ,Turno noche, Ventas");
  press(window, "Guardar y registrar");
  EXPECT_EQ(top(), "Cuentas SIP");
  ASSERT_EQ(container.read(accountsProvider).size(), 1u);
  // A copy, so that it doesn't depend on the provider's list, which changes as the test goes on.
  const SipAccount saved = container.read(accountsProvider).front().account();
  EXPECT_EQ(saved.domain, "pbx.example");
  EXPECT_EQ(saved.port, 5080);
  EXPECT_EQ(saved.tags, (std::vector<std::string>{"Ventas", "Turno noche"}));
  EXPECT_EQ(engine->commandTexts().size() > 0, true);
  // No name was typed for the central, so its heading in the list is the host in capitals.
  EXPECT_NE(findLabel(*host, "PBX.EXAMPLE"), nullptr);
  EXPECT_NE(findLabel(*host, "Interno 101 · Registro al abrir: Sí · Ventas, Turno noche"), nullptr);

  // Edit: the saved password fills the field; a new label is kept.
  runUntil([&] { return !findLabel(*host, "Registrada: Recepción"); }, 6000);
  // A row's accessible name joins the line's label and its state, so finding this one also shows
  // that the registration reached the list. A line without a label is named by user@domain
  // instead.
  press(window, "Recepción · Registrada");
  EXPECT_EQ(top(), "Editar cuenta");
  EXPECT_EQ(entry("Contraseña SIP").get_text(), "clave9");
  EXPECT_FALSE(entry("Contraseña SIP").get_visibility()) << "hidden until the eye is pressed";
  press(window, "Mostrar contraseña");
  EXPECT_TRUE(entry("Contraseña SIP").get_visibility());
  entry("Nombre de la línea (opcional)").set_text("Mostrador");
  // Saving without registering takes the line from registered to "Sin registrar", which is the row
  // name the deletion below looks for.
  press(window, "Guardar sin registrar");
  EXPECT_EQ(top(), "Cuentas SIP");
  EXPECT_EQ(container.read(accountsProvider).front().account().label, "Mostrador");

  // A second central makes the filter chip appear.
  Central other;
  other.id = "pbx-2";
  other.name = "Sucursal";
  other.domain = "suc.example";
  // Saved through the notifier while the list is on screen: the chip can appear only if the open
  // list follows the provider.
  awaitTask(container.notifier(centralsProvider).save(other));
  settleAll(window);
  EXPECT_NE(findByName(*host, "Central: todas"), nullptr);
  writePng(window.window(), "accounts_list_1280x720");
  window.resize(1920, 1080);
  settleAll(window);
  writePng(window.window(), "accounts_list_1920x1080");

  // Delete, after asking.
  press(window, "Mostrador · Sin registrar");
  // This button just asks. The account goes when the question is answered with "Sí, borrar".
  press(window, "Borrar cuenta");
  EXPECT_NE(findLabel(*host, "Se desregistra y se borra Mostrador, con su contraseña."), nullptr);
  press(window, "Sí, borrar");
  settleAll(window);
  EXPECT_EQ(top(), "Cuentas SIP");
  EXPECT_TRUE(container.read(accountsProvider).empty());
  // The passwords share one entry of the keyring, as a single text. Either the entry is gone or it
  // no longer contains this password; the count comes first because at() throws for a missing key.
  EXPECT_FALSE(keyring->entries().count("sip_passwords") &&
               keyring->entries().at("sip_passwords").find("clave9") != std::string::npos);
}

// The central's form in the theme's one style: "Transporte" is a field title
// as bold as "Puerto" beside it, and "Borrar central" carries the delete
// icon as "Borrar cuenta" does.
TEST_F(AccountScreens, TheCentralsFormTitlesAndDeleteButtonMatchTheAccountsForm) {
  Central central;
  central.id = "pbx-1";
  central.name = "Sede";
  central.domain = "pbx.example";
  awaitTask(container.notifier(centralsProvider).save(central));
  UiWindow window(1280, 720);
  // Opened as the bottom screen of the stack, with no accounts list under it. The central is
  // already stored, so this is the form of an existing one, which has the delete button.
  open(window, centralEditScreen(container, central));
  settleAll(window);
  auto weightOf = [](Gtk::Label* label) {
    // What Pango draws with: the label's own attributes over its style's font.
    Pango::FontDescription font = label->get_style_context()->get_font();
    // The list is null for a label without attributes of its own, and then the style's weight
    // stands. The iterator starts at the first range, so this reads the weight at the start of the
    // text. The attribute belongs to the list and isn't freed; the iterator is ours and must be.
    if (PangoAttrList* attrs = gtk_label_get_attributes(label->gobj())) {
      PangoAttrIterator* it = pango_attr_list_get_iterator(attrs);
      if (PangoAttribute* weight = pango_attr_iterator_get(it, PANGO_ATTR_WEIGHT)) {
        font.set_weight(static_cast<Pango::Weight>(reinterpret_cast<PangoAttrInt*>(weight)->value));
      }
      pango_attr_iterator_destroy(it);
    }
    return static_cast<int>(font.get_weight());
  };
  Gtk::Label* transport = findLabel(*host, "Transporte");
  Gtk::Label* port = findLabel(*host, "Puerto");
  ASSERT_TRUE(transport && port);
  // The floor is needed beside the equality: two titles both drawn at the normal 400 would be
  // equal and still wrong.
  EXPECT_GE(weightOf(port), 600);
  EXPECT_EQ(weightOf(transport), weightOf(port));
  Gtk::Widget* remove = findByName(*host, "Borrar central");
  ASSERT_NE(remove, nullptr);
  // Searched inside the button, so an icon elsewhere on the form can't satisfy the check.
  EXPECT_EQ(findAll<VelkiraIconView>(*remove).size(), 1u) << "the delete icon beside its text";
  EXPECT_NE(findLabel(*remove, "Borrar central"), nullptr);
  writePng(window.window(), "central_edit_1280x720");
  window.resize(1920, 1080);
  settleAll(window);
  writePng(window.window(), "central_edit_1920x1080");
}

// A save refused for a field out of view scrolls the form to it and puts the
// cursor there: the first field in error, in the form's order.
TEST_F(AccountScreens, ARefusedSaveBringsTheFirstFieldInErrorIntoViewAndFocusesIt) {
  Central central;
  central.id = "pbx-1";
  central.domain = "pbx.example";
  awaitTask(container.notifier(centralsProvider).save(central));
  UiWindow window(1280, 720);
  open(window);
  settleAll(window);
  press(window, "Agregar cuenta");
  ASSERT_EQ(top(), "Nueva cuenta");
  // With a central chosen, the extension and the password are the fields left to be in error,
  // which is what the cases below vary.
  choose(window, "Central", centralChoiceText(central));
  // Unfolded, the line's audio pushes the buttons far below the fields.
  for (auto* e : findAll<Gtk::Expander>(*host)) e->set_expanded(true);
  settleAll(window);
  // Searched from the top screen's content and not from host, so that a scrolled list on the
  // screen beneath can't be picked up by mistake.
  auto* scroller = findFirst<Gtk::ScrolledWindow>(*stack->top()->stackable->stackContent());
  ASSERT_NE(scroller, nullptr);
  auto adjustment = scroller->get_vadjustment();
  // Whether the whole of w lies in the form's visible page.
  auto inView = [&](Gtk::Widget& w) {
    // Positions are taken relative to the scrolled content, the same scale the adjustment uses, so
    // a viewport put between scroller and content is stepped through first. With the page at 500
    // and 600 high, a field 40 high at 1050 ends at 1090 and is in view; at 1070 it ends at 1110
    // and isn't. A failed translation counts as out of view.
    int x = 0, y = 0;
    Gtk::Widget* content = scroller->get_child();
    if (auto* viewport = dynamic_cast<Gtk::Viewport*>(content)) content = viewport->get_child();
    if (!w.translate_coordinates(*content, 0, 0, x, y)) return false;
    return y >= adjustment->get_value() &&
           y + w.get_allocated_height() <= adjustment->get_value() + adjustment->get_page_size();
  };
  // Upper minus the page size is the highest value a scroll position can have, hence the bottom of
  // the form.
  auto scrollToEnd = [&] {
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    settleAll(window);
  };
  // The extension stands before the password in the form, so it wins when both are empty. The
  // cases run on one open form: from the second on, the save is made on a form that was already
  // refused and scrolled.
  const struct {
    const char* user;
    const char* password;
    const char* field;  // the entry that must be in view and focused
  } cases[] = {
      {"101", "", "Contraseña SIP"},
      {"", "", "Interno"},  // the first of two
      {"", "clave", "Interno"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    entry("Interno").set_text(c.user);
    entry("Contraseña SIP").set_text(c.password);
    scrollToEnd();
    // Without this precondition a form that fits the page would pass the later check with no
    // scrolling at all.
    ASSERT_FALSE(inView(entry(c.field))) << "the form is scrolled past the field";
    // press emits the button's signal without a pointer, so the focus checked below can't come
    // from a click and must be set by the form.
    press(window, "Guardar sin registrar");
    EXPECT_TRUE(container.read(accountsProvider).empty());
    EXPECT_TRUE(inView(entry(c.field))) << "scrolled back to the field in error";
    // Compared by address: the very entry must have the window's focus, not just one that looks
    // like it.
    EXPECT_EQ(window.window().get_focus(), &entry(c.field)) << "the cursor is in it";
  }
  writePng(window.window(), "account_edit_missing_password_1280x720");
}

// A line the PBX named "bench2" (a backup, an older version): its editor shows
// the user as stored and keeps it when another field is saved, while typing
// still takes only digits. Its answering machine is a button away, and the
// button tells whether it is on.
TEST_F(AccountScreens, AnExistingLineKeepsItsUserAndOpensItsAnsweringMachine) {
  Central c;
  c.id = "pbx-1";
  c.domain = "pbx.example";
  awaitTask(container.notifier(centralsProvider).save(c));
  SipAccount bench = line("bench", {.user = "bench2", .domain = "pbx.example"});
  // Stored through the notifier because the form can't produce this user: its digit filter would
  // turn a typed "bench2" into "2".
  ASSERT_TRUE(awaitTask(container.notifier(accountsProvider)
                            .save(bench, std::string("pbx-1"), std::string("clave-b2"), false))
                  .isSuccess());
  UiWindow window(1280, 720);
  open(window);
  settleAll(window);

  press(window, "bench2@pbx.example · Sin registrar");
  ASSERT_EQ(top(), "Editar cuenta");
  EXPECT_EQ(entry("Interno").get_text(), "bench2") << "shown as stored, not stripped";
  entry("Nombre de la línea (opcional)").set_text("Banco de pruebas");
  press(window, "Guardar sin registrar");
  ASSERT_EQ(top(), "Cuentas SIP");
  ASSERT_EQ(container.read(accountsProvider).size(), 1u);
  EXPECT_EQ(container.read(accountsProvider).front().account().username, "bench2");
  EXPECT_EQ(container.read(accountsProvider).front().account().label, "Banco de pruebas");

  runUntil([&] { return !findLabel(*host, "Guardada: Banco de pruebas"); }, 6000);
  press(window, "Banco de pruebas · Sin registrar");
  ASSERT_EQ(top(), "Editar cuenta");
  // The state is part of the button's name, so the lookup itself fails if the machine is already
  // on. The pointer is kept to watch this same widget change.
  auto* machine = dynamic_cast<Gtk::Button*>(findByName(*host, "Contestador automático: No"));
  ASSERT_NE(machine, nullptr) << "the answering machine is off";
  AutoAnswerConfig on;
  on.enabled = true;
  // Switched on from outside while the form is open. The button must follow the provider in place,
  // without the form being reopened.
  awaitTask(container.notifier(autoAnswerProvider).save(bench.id, on));
  settleAll(window);
  EXPECT_EQ(machine->get_label(), "Contestador automático: Sí");
  // The accessible name is checked apart from the label because press finds the button by it
  // further down.
  EXPECT_EQ(accessibleName(*machine), "Contestador automático: Sí");
  // The pictures show the button in view, with the line's audio above it.
  auto scrollDown = [&] {
    // Repeated after the resize too, since a new window size changes both the length of the form
    // and the visible page, and so the position of its end.
    if (auto* scroller = findFirst<Gtk::ScrolledWindow>(*stack->top()->stackable->stackContent())) {
      auto adjustment = scroller->get_vadjustment();
      adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    }
    settleAll(window);
  };
  scrollDown();
  writePng(window.window(), "account_edit_answering_machine_1280x720");
  window.resize(1920, 1080);
  settleAll(window);
  scrollDown();
  writePng(window.window(), "account_edit_answering_machine_1920x1080");

  Gtk::Entry& user = entry("Interno");
  // Inserts at the end, position 6: the "x" is dropped and the "7" kept. The filter sees the
  // inserted piece and not the whole text, which is how the stored letters survive. insert_text
  // moves the position, so it needs a variable.
  int at = user.get_text_length();
  user.insert_text("x7", 2, at);
  EXPECT_EQ(user.get_text(), "bench27") << "typing takes only the digits";
  // set_text removes the old text and then inserts the new one, so here the whole content passes
  // the filter and nothing is left.
  user.set_text("b");
  EXPECT_EQ(user.get_text(), "") << "a replacement typed or pasted is filtered too";

  press(window, "Contestador automático: Sí");
  EXPECT_EQ(top(), "Contestador automático");
  // The subtitle is the saved label; the extension just emptied in the form was never saved.
  EXPECT_EQ(stack->top()->stackable->stackSubtitle(), "Banco de pruebas");
}

// The keyring is the real store over the secret-storage channel, whose far
// end refuses every operation as a missing keyring service does; the plain
// store is the owner-only file in the data directory.
class KeyringRefusing : public AccountScreens {
 protected:
  // Repeats the display check and the engine instead of calling the base, because the base would
  // install the in-memory keyring that this fixture replaces.
  void SetUp() override {
    ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
    useEngine(container, engine);
    // Plays the far end of the channel: it notes the method's name and answers with an error, so
    // no call can succeed, and keyringCalls shows whether the keyring was tried.
    refusing.setMethodCallHandler(
        [this](const platform::MethodCall& call, platform::MethodResult result) {
          keyringCalls.push_back(call.method);
          result.error("keyring-absent", "nada en la sesión ofrece org.freedesktop.secrets");
        });
    // The store talks over the same messenger and channel name as the refusing handler, which is
    // how its calls end up there.
    auto keyringStore = std::make_shared<SecureSecretStore>(messenger);
    auto plainStore = std::make_shared<FileSecretStore>(passwordsFile().string());
    // The lambda copies both shared pointers, so the stores live on in the factory after SetUp
    // returns. The keyring goes first and the plain file second.
    container.overrideWith(accountRepositoryProvider, [=](platform::state::Ref&) {
      return AccountRepository::create(keyringStore, plainStore);
    });
    Central c;
    c.id = "pbx-1";
    c.name = "Oficina";
    c.domain = "pbx.example";
    awaitTask(container.notifier(centralsProvider).save(c));
  }
  std::filesystem::path passwordsFile() const { return env.dataDir / FileSecretStore::kFileName; }
  // Gives "" when the file doesn't exist, as the stream then has nothing to read; tests that need
  // the difference ask for the file's existence separately.
  std::string fileText() const {
    std::ifstream in(passwordsFile());
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The form of a new line, filled in every field.
  void fill(UiWindow& window) {
    // Starts from the accounts list. As in press, the assertion leaves this helper alone and not
    // the test.
    press(window, "Agregar cuenta");
    ASSERT_EQ(top(), "Nueva cuenta");
    // The authentication user sits in the first folded block, which is opened before the fields
    // are looked up.
    findFirst<Gtk::Expander>(*host)->set_expanded(true);
    settleAll(window);
    for (const auto& [field, text] : typed) entry(field).set_text(text);
  }
  // Reads back from the same table fill() typed from, so a field added there is covered by both.
  void expectTyped() {
    for (const auto& [field, text] : typed) EXPECT_EQ(entry(field).get_text(), text) << field;
  }

  // Must stay above the channel, whose initializer uses it: members are built in the order they
  // are declared.
  std::shared_ptr<platform::BinaryMessenger> messenger = platform::BinaryMessenger::create();
  platform::MethodChannel refusing{messenger, SecureSecretStore::kChannelName};
  std::vector<std::string> keyringCalls;
  // Accessible name of each field and the text for it. The authentication user differs from the
  // extension so that a mix-up of the two shows in the saved account.
  const std::vector<std::pair<std::string, std::string>> typed = {
      {"Interno", "201"},
      {"Contraseña SIP", "clave-201"},
      {"Nombre de la línea (opcional)", "Recepción"},
      {"Etiquetas (opcional)", "Ventas, Turno noche"},
      {"Nombre visible para quien recibe (opcional)", "Ana"},
      {"Usuario de autenticación", "9201"},
  };
};

// The same save is made twice on one form: declined first, which must leave no trace, then
// accepted.
TEST_F(KeyringRefusing, DecliningThePlainFileKeepsTheFormAndAcceptingStoresThePasswordThere) {
  UiWindow window(1280, 720);
  open(window);
  settleAll(window);
  fill(window);

  press(window, "Guardar y registrar");
  EXPECT_FALSE(keyringCalls.empty()) << "the password went to the keyring first";
  ASSERT_NE(findLabel(*host, "Guardar contraseñas sin cifrar"), nullptr) << "the offer";
  // No keyring service at all: told so, and the way on, not to wait.
  EXPECT_NE(findLabel(*host, tavrin::keyringRefusal(tavrin::VaultOperation::save,
                                                    tavrin::KeyringReach::absent)),
            nullptr);
  writePng(window.window(), "account_edit_keyring_offer_1280x720");
  press(window, "Cancelar");
  // Declining has to leave four things as they were: the open form, its text, the storage mode,
  // and a data directory without a password file.
  EXPECT_EQ(findLabel(*host, "Guardar contraseñas sin cifrar"), nullptr);
  EXPECT_EQ(top(), "Nueva cuenta") << "declining leaves the form open";
  expectTyped();
  EXPECT_FALSE(container.read(plainPasswordStorageProvider));
  EXPECT_FALSE(std::filesystem::exists(passwordsFile())) << "nothing went to the file";
  // With no keyring here, the note says where the password can go instead.
  EXPECT_EQ(findLabel(*host, "La contraseña se guarda en el llavero del sistema."), nullptr);
  EXPECT_NE(findLabel(*host,
                      "No hay llavero del sistema en este escritorio: al guardar podés elegir "
                      "guardar la contraseña sin cifrar en un archivo."),
            nullptr);

  press(window, "Guardar y registrar");
  ASSERT_NE(findLabel(*host, "Guardar contraseñas sin cifrar"), nullptr);
  press(window, "Guardar sin cifrar");
  // Accepting starts the save again by itself, and it goes on after the dialog closes, so the
  // return to the list is waited for.
  runUntil([&] { return top() == "Cuentas SIP"; }, 5000);
  EXPECT_EQ(top(), "Cuentas SIP") << "the save ran again and closed the form";
  // The repeated save also registers, so it is the action first pressed that runs again and not a
  // plain save.
  EXPECT_NE(findLabel(*host, "Registrada: Recepción"), nullptr);
  EXPECT_TRUE(container.read(plainPasswordStorageProvider));
  ASSERT_TRUE(std::filesystem::exists(passwordsFile()));
  EXPECT_NE(fileText().find("clave-201"), std::string::npos);
  struct stat st {};
  // The mask removes the file type from the mode: a regular file reads 0100600, and 0100600 & 0777
  // is 0600.
  ASSERT_EQ(::stat(passwordsFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file is its owner's alone";
  ASSERT_EQ(container.read(accountsProvider).size(), 1u);
  const SipAccount saved = container.read(accountsProvider).front().account();
  EXPECT_EQ(saved.username, "201");
  EXPECT_EQ(saved.authUsername, "9201");
  EXPECT_EQ(saved.displayName, "Ana");

  // The form of the saved line tells where its password is now.
  runUntil([&] { return !findLabel(*host, "Registrada: Recepción"); }, 6000);
  press(window, "Recepción · Registrada");
  ASSERT_EQ(top(), "Editar cuenta");
  EXPECT_NE(
      findLabel(*host, "La contraseña se guarda sin cifrar en un archivo de esta computadora."),
      nullptr);
  EXPECT_EQ(findLabel(*host, "La contraseña se guarda en el llavero del sistema."), nullptr);
  // The password may reach the field after the form is already up, so it is waited for. The check
  // after it prints the actual text if the wait runs out.
  runUntil([&] { return entry("Contraseña SIP").get_text() == "clave-201"; }, 3000);
  EXPECT_EQ(entry("Contraseña SIP").get_text(), "clave-201") << "read back from the file";
}

// The password storage switch and the offer of the plain file, each way
// through with a keyring that works, one that refuses and one that starts
// after the program: each ends where the operator chose, says so once, and
// no password is lost. The plain store is the owner-only file; the mode is
// the stored one.
class PasswordStorageWays : public AccountScreens {
 protected:
  // The factory hands out the fixture's own two stores, so a test can make the keyring refuse, or
  // look into either store, while the screens are using them. The single central also serves the
  // new line's form, where no test of this fixture picks one.
  void SetUp() override {
    ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
    useEngine(container, engine);
    container.overrideWith(accountRepositoryProvider, [this](platform::state::Ref&) {
      return AccountRepository::create(vaultKeyring, plainFile);
    });
    Central c;
    c.id = "pbx-1";
    c.domain = "pbx.example";
    awaitTask(container.notifier(centralsProvider).save(c));
  }
  // The host shows the tile, so it goes first, and the tile goes before the base disposes the
  // container it was built with. Resetting members that were never set does nothing.
  void TearDown() override {
    host.reset();
    tile.reset();
    AccountScreens::TearDown();
  }
  // The passwords start in the plain file, as an earlier run left them.
  void startPlain() {
    // The stored mode and the place of the passwords have to agree, so both are written. Call it
    // before showTile, which builds what reads the mode.
    awaitTask(VelkiraStorage::setJson(kPasswordStorageKey, VelkiraJson{{"plain", true}}));
    awaitTask(plainFile->write("sip_passwords", R"({"acc-1":"clave-1"})"));
  }
  // Shows the tile without a stack. The helpers search under host, so the offer and the toasts are
  // found there.
  void showTile(UiWindow& window) {
    tile = std::make_unique<PasswordStorageTile>(container);
    host = std::make_unique<VelkiraLayerHost>();
    host->setContent(*tile);
    window.show(*host);
    settleAll(window);
  }
  // The fixed stretch of loop time matters for checks that something did not appear: an absence
  // can't be waited for, so the loop gets time to show it first.
  void flip(UiWindow& window) {
    click(tile->toggle());
    settleAll(window);
    runFor(300);
    settleAll(window);
  }
  // How many labels show exactly this text, or start with it.
  int shownTimes(const std::string& text, bool prefix = false) {
    // Counts instead of finding, so a message told twice fails a check for 1. With prefix set,
    // rfind from position 0 is a starts-with test, used where a reason follows the fixed part.
    int n = 0;
    for (auto* label : findAll<Gtk::Label>(*host)) {
      const std::string t = label->get_text();
      if (isShown(*label) && (prefix ? t.rfind(text, 0) == 0 : t == text)) ++n;
    }
    return n;
  }
  bool offerShown() { return shownTimes("Guardar contraseñas sin cifrar") > 0; }
  // Looks at the stored entries directly and not through a read, so it also works while the
  // keyring refuses reads. A missing entry gives "".
  std::string keyringVault() {
    const auto& e = vaultKeyring->entries();
    auto it = e.find("sip_passwords");
    return it == e.end() ? "" : it->second;
  }
  // Goes through the store itself; a vault that isn't there reads as "".
  std::string fileVault() {
    return awaitTask(plainFile->read("sip_passwords")).value_or("");
  }

  std::shared_ptr<TestSecretStore> vaultKeyring = std::make_shared<TestSecretStore>();
  std::shared_ptr<FileSecretStore> plainFile =
      std::make_shared<FileSecretStore>((env.dataDir / FileSecretStore::kFileName).string());
  std::unique_ptr<PasswordStorageTile> tile;
};

TEST_F(PasswordStorageWays, TurningTheKeyringOnMovesThePasswordsThereAndAsksNothing) {
  startPlain();
  UiWindow window(1280, 720);
  showTile(window);
  ASSERT_FALSE(tile->toggle().get_active()) << "the passwords are in the file";
  flip(window);
  EXPECT_FALSE(offerShown()) << "turning the keyring on offers no plain file";
  EXPECT_EQ(shownTimes("Contraseñas pasadas al llavero"), 1);
  EXPECT_TRUE(tile->toggle().get_active());
  EXPECT_FALSE(container.read(plainPasswordStorageProvider));
  EXPECT_NE(keyringVault().find("clave-1"), std::string::npos);
  // The file's copy may disappear after the toast is up, so it is waited for; the check below
  // reports what is left if it never does.
  runUntil([&] { return fileVault().empty(); }, 2000);
  EXPECT_EQ(fileVault(), "") << "the file keeps no copy";
  writePng(window.window(), "password_storage_to_keyring_1280x720");
}

TEST_F(PasswordStorageWays, ARefusingKeyringKeepsThePasswordsInTheFileAndSaysWhyOnce) {
  startPlain();
  // Writes alone are refused here, so the move fails at the point where the passwords would enter
  // the keyring.
  vaultKeyring->refuseWrites = true;
  UiWindow window(1280, 720);
  showTile(window);
  flip(window);
  EXPECT_FALSE(offerShown());
  EXPECT_EQ(shownTimes("No se pudo usar el llavero: ", true), 1);
  EXPECT_EQ(shownTimes("Contraseñas pasadas al llavero"), 0);
  EXPECT_FALSE(tile->toggle().get_active()) << "the switch shows the mode in force";
  EXPECT_TRUE(container.read(plainPasswordStorageProvider));
  // A failed move must not cost the source: the file still has the password, matching the mode
  // that stays in force.
  EXPECT_NE(fileVault().find("clave-1"), std::string::npos);
}

TEST_F(PasswordStorageWays, TurningTheKeyringOffAsksAndDoesWhatTheOperatorAnswers) {
  // No mode is stored in this test, so the keyring is the one in force and the switch starts on.
  awaitTask(vaultKeyring->write("sip_passwords", R"({"acc-1":"clave-1"})"));
  UiWindow window(1280, 720);
  showTile(window);
  ASSERT_TRUE(tile->toggle().get_active());
  flip(window);
  ASSERT_TRUE(offerShown());
  press(window, "Cancelar");
  EXPECT_FALSE(offerShown());
  EXPECT_TRUE(tile->toggle().get_active()) << "declined: still the keyring";
  EXPECT_FALSE(container.read(plainPasswordStorageProvider));
  // Declining writes nothing, so the second flip starts from the same state as the first.
  EXPECT_EQ(fileVault(), "");

  flip(window);
  ASSERT_TRUE(offerShown());
  press(window, "Guardar sin cifrar");
  settleAll(window);
  EXPECT_FALSE(offerShown());
  EXPECT_FALSE(tile->toggle().get_active());
  EXPECT_TRUE(container.read(plainPasswordStorageProvider));
  EXPECT_NE(fileVault().find("clave-1"), std::string::npos);
  // That toast belongs to the opposite direction and must not follow a move to the file.
  EXPECT_EQ(shownTimes("Contraseñas pasadas al llavero"), 0);
}

// No keyring yet (it starts after the program): a new line's save offers the
// file; "Cancelar" keeps nothing, says so once and leaves the form as typed.
// Once the keyring runs, the same save goes through, and the passwords it
// already held (which it could not give at first) are all still there.
TEST_F(PasswordStorageWays, ALaterKeyringIsAskedAgainAndKeepsEveryPassword) {
  // Written before the refusals are switched on, as the store would turn the write down
  // afterwards.
  awaitTask(vaultKeyring->write("sip_passwords", R"({"acc-old":"clave-vieja"})"));
  vaultKeyring->refuseReads = true;
  vaultKeyring->refuseWrites = true;
  vaultKeyring->refuseRemoves = true;
  // Sets how the keyring is reported, which selects the wording checked below: silent, not
  // refusing.
  vaultKeyring->reach = tavrin::SecretStoreReach::notAnswering;
  UiWindow window(1280, 720);
  open(window);
  settleAll(window);
  press(window, "Agregar cuenta");
  ASSERT_EQ(top(), "Nueva cuenta");
  entry("Interno").set_text("301");
  entry("Contraseña SIP").set_text("clave-301");
  press(window, "Guardar sin registrar");
  ASSERT_TRUE(offerShown());
  press(window, "Cancelar");
  EXPECT_FALSE(offerShown());
  // Told as a keyring that does not answer, not as one that refused it.
  EXPECT_EQ(shownTimes(tavrin::keyringRefusal(tavrin::VaultOperation::save, tavrin::KeyringReach::silent)), 1) << "declining is told, once";
  EXPECT_EQ(shownTimes(kKeyringDeclinedToast), 0);
  EXPECT_EQ(top(), "Nueva cuenta");
  EXPECT_EQ(entry("Interno").get_text(), "301");
  EXPECT_EQ(entry("Contraseña SIP").get_text(), "clave-301");
  EXPECT_TRUE(container.read(accountsProvider).empty());
  auto repository = container.read(accountRepositoryProvider);
  // Asks the repository as well as the provider: an empty list on screen would not show a line
  // that was stored without its password.
  auto stored = awaitTask(repository->loadAll());
  ASSERT_TRUE(stored.isSuccess());
  // The fallback is a list with one line in it, so a result without a value fails the check
  // instead of passing as empty.
  EXPECT_TRUE(stored.valueOrNull().value_or(std::vector<SipAccountModel>{1, lineModel("x")}).empty())
      << "no line was kept without its password";
  EXPECT_FALSE(container.read(plainPasswordStorageProvider));
  EXPECT_EQ(fileVault(), "");

  // The keyring starts.
  vaultKeyring->refuseReads = false;
  vaultKeyring->refuseWrites = false;
  vaultKeyring->refuseRemoves = false;
  // The message of the first attempt has to be gone, so that it neither covers the form nor passes
  // for one from the second.
  runUntil([&] { return shownTimes(tavrin::keyringRefusal(tavrin::VaultOperation::save, tavrin::KeyringReach::silent)) == 0; }, 6000);
  press(window, "Guardar sin registrar");
  runUntil([&] { return top() == "Cuentas SIP"; }, 5000);
  EXPECT_EQ(top(), "Cuentas SIP");
  ASSERT_EQ(container.read(accountsProvider).size(), 1u);
  // Old and new passwords share one entry. A vault remembered as empty from the refused reads
  // would be written back with clave-301 alone, so finding both shows that the old content was
  // read before the write.
  EXPECT_NE(keyringVault().find("clave-301"), std::string::npos) << keyringVault();
  EXPECT_NE(keyringVault().find("clave-vieja"), std::string::npos)
      << "the password the keyring held before is kept: " << keyringVault();
  EXPECT_EQ(awaitTask(repository->readPassword("acc-old")), "clave-vieja");
  EXPECT_FALSE(offerShown());
}

// A central with its own ringtone and a profile with devices: what a new
// line's fields offer, that nothing is stored until the line is saved, that
// what was chosen is what the line then resolves to, and that an existing
// line's and a central's fields store at once.
class LineAudioFields : public AccountScreens {
 protected:
  // The in-memory keyring is enough here, so the base's setup is used as it is.
  void SetUp() override {
    AccountScreens::SetUp();
    // The drop-downs offer the ringtones in this order, under their display names. It is set
    // before a screen asks for the list.
    engine->ringtones = {"notes_of_the_optimistic.mkv", "oldphone-mono.wav", "its_a_game.mkv"};
    Central c;
    c.id = "pbx-1";
    c.name = "Oficina";
    c.domain = "pbx.example";
    awaitTask(container.notifier(centralsProvider).save(c));
    AudioProfile headset;
    headset.id = "ap-1";
    headset.name = "Auriculares";
    // The first value is the one that must arrive in the line's route; the second is the readable
    // name.
    headset.ringer = DeviceChoice{"hw:usb", "Auriculares USB (card 2)"};
    awaitTask(container.notifier(audioSettingsProvider).saveProfile(headset));
    // The central gets its own ringtone and no profile, so a new line inherits one value "de la
    // central" and the other "por defecto".
    awaitTask(container.notifier(ringtoneSettingsProvider)
                  .assign(CascadeLevel::central, std::string("pbx-1"),
                          std::string("builtin:oldphone-mono.wav")));
  }
  // Reads the stored settings, not the provider, after settling so that a pending write can
  // finish. Nothing stored, no "byLine" and no such line all give nullopt; the tests run in that
  // order because each one makes the next lookup possible.
  std::optional<std::string> storedRingtoneOfLine(const std::string& id) {
    settleApp();
    const std::optional<VelkiraJson> got = awaitTask(VelkiraStorage::getJson(kRingtonesKey));
    const VelkiraJson stored = got.value_or(VelkiraJson());
    if (!stored.is_object() || !stored.contains("byLine") || !stored["byLine"].contains(id)) {
      return std::nullopt;
    }
    return stored["byLine"][id].get<std::string>();
  }
};

TEST_F(LineAudioFields, ANewLineStoresWhatItsFieldsShowOnlyOnceSaved) {
  UiWindow window(1280, 720);
  open(window);
  settleAll(window);
  press(window, "Agregar cuenta");
  ASSERT_EQ(top(), "Nueva cuenta");
  Gtk::Expander* audio = nullptr;
  // Picked by its label, since the form's first expander is the authentication block.
  for (auto* e : findAll<Gtk::Expander>(*host)) {
    if (e->get_label() == "Audio de la línea") audio = e;
  }
  ASSERT_NE(audio, nullptr);
  EXPECT_FALSE(audio->get_expanded()) << "folded, so the save buttons stay in sight";
  audio->set_expanded(true);
  settleAll(window);
  EXPECT_EQ(
      entries("Perfil de audio"),
      (std::vector<std::string>{"Heredar: Automático (por defecto)", "Automático", "Auriculares"}));
  EXPECT_EQ(entries("Timbre"), (std::vector<std::string>{
                                   "Heredar: Teléfono antiguo (de la central)", "Notas optimistas",
                                   "Teléfono antiguo", "Es un juego", "Agregar un archivo WAV…"}));
  EXPECT_EQ(dropdown("Timbre").get_active_row_number(), 0) << "inherits at first";
  EXPECT_FALSE(toggle("Micrófono silenciado al atender").get_active());

  // A new line has no id to store under yet, so the form holds these choices itself until the save
  // creates one.
  choose(window, "Perfil de audio", "Auriculares");
  choose(window, "Timbre", "Es un juego");
  toggle("Micrófono silenciado al atender").set_active(true);
  settleAll(window);
  EXPECT_NE(findLabel(*host, "Sí · no te escuchan hasta activarlo"), nullptr);
  EXPECT_TRUE(container.read(audioSettingsProvider).assignment.byLine().empty())
      << "nothing is stored for a line that does not exist yet";
  EXPECT_TRUE(container.read(ringtoneSettingsProvider).byLine().empty());
  EXPECT_TRUE(container.read(callMuteDefaultsProvider).empty());
  writePng(window.window(), "account_edit_new_with_audio_1280x720");

  entry("Interno").set_text("301");
  entry("Contraseña SIP").set_text("s3cr3t");
  press(window, "Guardar sin registrar");
  ASSERT_EQ(top(), "Cuentas SIP");
  ASSERT_EQ(container.read(accountsProvider).size(), 1u);
  // The id exists from this save on, and every lookup below uses it.
  const std::string line = container.read(accountsProvider).front().account().id;

  // What the line resolves to is what was chosen, and it is on disk.
  const auto profile = container.read(lineAudioProfileProvider(line));
  EXPECT_EQ(profile.value.name, "Auriculares");
  // The level tells where the value came from: here the line's own choice, later the central's.
  EXPECT_EQ(profile.level, CascadeLevel::line);
  const auto routes = container.read(audioRoutesProvider);
  ASSERT_TRUE(routes.count(line));
  // The two halves come from different places: the ringer from the chosen profile, the ringtone
  // from the line's own choice.
  EXPECT_EQ(routes.at(line).ringer, "hw:usb");
  EXPECT_EQ(routes.at(line).ringtone, "builtin:its_a_game.mkv");
  EXPECT_EQ(storedRingtoneOfLine(line), "builtin:its_a_game.mkv");
  // The switch is about answering, so it sets the incoming side and must leave the outgoing one
  // alone.
  EXPECT_TRUE(container.notifier(callMuteDefaultsProvider).of(line).micIncoming);
  EXPECT_FALSE(container.notifier(callMuteDefaultsProvider).of(line).micOutgoing);

  // The saved line's form shows the stored values and stores changes at once.
  press(window, "301@pbx.example · Sin registrar");
  ASSERT_EQ(top(), "Editar cuenta");
  EXPECT_EQ(dropdown("Perfil de audio").get_active_text(), "Auriculares");
  EXPECT_EQ(dropdown("Timbre").get_active_text(), "Es un juego");
  EXPECT_TRUE(toggle("Micrófono silenciado al atender").get_active());
  choose(window, "Timbre", "Heredar: Teléfono antiguo (de la central)");
  settleApp();
  EXPECT_EQ(container.read(audioRoutesProvider).at(line).ringtone, "builtin:oldphone-mono.wav")
      << "the line inherits its central's ringtone again";
  // Going back to inheriting removes the line's entry. A stored copy of the central's ringtone
  // would sound the same today but would not follow a later change of the central.
  EXPECT_EQ(storedRingtoneOfLine(line), std::nullopt);
  toggle("Micrófono silenciado al atender").set_active(false);
  toggle("Parlante silenciado al llamar").set_active(true);
  settleAll(window);
  EXPECT_FALSE(container.notifier(callMuteDefaultsProvider).of(line).micIncoming);
  EXPECT_TRUE(container.notifier(callMuteDefaultsProvider).of(line).speakerOutgoing);
  writePng(window.window(), "account_edit_existing_1280x720");
  window.resize(1920, 1080);
  settleAll(window);
  writePng(window.window(), "account_edit_existing_1920x1080");

  // The central's own fields: its profile reaches the line, which inherits it.
  choose(window, "Perfil de audio", "Heredar: Automático (por defecto)");
  // Opened on top of the line's form, which stays in the stack and is checked again after the pop.
  press(window, "Editar central");
  ASSERT_EQ(top(), "Editar central");
  EXPECT_EQ(dropdown("Timbre").get_active_text(), "Teléfono antiguo");
  // One level up, the inherited value is the default, which is the first ringtone the engine
  // lists.
  EXPECT_EQ(entries("Timbre").front(), "Heredar: Notas optimistas (por defecto)");
  choose(window, "Perfil de audio", "Auriculares");
  EXPECT_EQ(container.read(audioSettingsProvider)
                .assignment.own(CascadeLevel::central, std::string("pbx-1")),
            "ap-1");
  // The line was put back to inheriting just before, so the central's new profile reaches it with
  // nothing stored for the line.
  EXPECT_EQ(container.read(lineAudioProfileProvider(line)).level, CascadeLevel::central);
  writePng(window.window(), "central_edit_existing_1920x1080");
  stack->pop();
  settleAll(window);
  ASSERT_EQ(top(), "Editar cuenta");
  // The form that stayed underneath shows the new inherited profile; its first entry read
  // "Heredar: Automático (por defecto)" before.
  EXPECT_EQ(entries("Perfil de audio").front(), "Heredar: Auriculares (de la central)");
}

TEST_F(LineAudioFields, AContactChoosesItsRingtoneFromTheRingtoneList) {
  UiWindow window(1280, 720);
  open(window, std::make_shared<ContactEditScreen>(container, std::nullopt, "3001"));
  settleAll(window);
  // Same ringtones as a line's list, but the first entry defers to the line that is called instead
  // of a central or the default.
  EXPECT_EQ(entries("Timbre"), (std::vector<std::string>{
                                   "El de la línea a la que llama", "Notas optimistas",
                                   "Teléfono antiguo", "Es un juego", "Agregar un archivo WAV…"}));
  findFirst<Gtk::Entry>(*host)->set_text("Proveedor");
  choose(window, "Timbre", "Es un juego");
  writePng(window.window(), "contact_edit_ringtone_1280x720");
  press(window, "Guardar");
  settleApp();
  ASSERT_EQ(container.read(contactsProvider).size(), 1u);
  EXPECT_EQ(container.read(contactsProvider).front().ringtone, "builtin:its_a_game.mkv");
}

TEST_F(LineAudioFields, ARefusedRegistrationIsToldOnceTheLineStaysOpenAndItsAudioIsKept) {
  UiWindow window(1280, 720);
  open(window);
  settleAll(window);
  press(window, "Agregar cuenta");
  ASSERT_EQ(top(), "Nueva cuenta");
  // The choice lies in the folded audio block, which dropdown() opens on the way.
  choose(window, "Timbre", "Es un juego");
  entry("Interno").set_text("401");
  entry("Contraseña SIP").set_text("clave");
  // Set before the save, so that the registration it sends is the command that fails.
  engine->failNext("registerAccount", "Forbidden");
  press(window, "Guardar y registrar");
  runUntil([&] { return !engine->commandsOf("registerAccount").empty(); }, 3000);
  // Exactly one command: the refusal isn't answered with another try.
  EXPECT_EQ(engine->commandsOf("registerAccount").size(), 1u) << "registered once";
  bool told = false;
  // The toast joins a fixed part and the engine's reason, so both are looked for in the same
  // label.
  for (auto* label : findAll<Gtk::Label>(*host)) {
    const std::string text = label->get_text();
    told = told || (text.rfind("Guardada, pero no se pudo registrar: ", 0) == 0 &&
                    text.find("Forbidden") != std::string::npos);
  }
  EXPECT_TRUE(told) << "the refusal's toast";
  EXPECT_EQ(top(), "Nueva cuenta") << "the form stays open";
  EXPECT_EQ(entry("Interno").get_text(), "401");
  ASSERT_EQ(container.read(accountsProvider).size(), 1u) << "the line itself was saved";
  const std::string line = container.read(accountsProvider).front().account().id;
  // The save created the line before the registration failed, so there is an id to store the
  // ringtone under, and the form staying open must not hold it back.
  EXPECT_EQ(storedRingtoneOfLine(line), "builtin:its_a_game.mkv")
      << "a saved line keeps what its form chose";
}

}  // namespace
}  // namespace tavrin
