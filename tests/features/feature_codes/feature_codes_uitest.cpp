// The feature codes where the operator uses them: the real navigation shell on
// the fake engine. The dialer's "Códigos PBX" asks for a code's value and
// dials the resolved code; a code hidden for a central through its list is not
// offered on that central's line; the call card's "Códigos en llamada" sends a
// code as tones; a code added in the list is saved for its level; pictures.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <string>

#include "platform/state/container.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/calls_panel/widgets/calls_panel.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/dialer/widgets/dialer_screen.h"
#include "src/features/feature_codes/data/feature_codes_notifier.h"
#include "src/features/feature_codes/widgets/feature_code_edit_screen.h"
#include "src/features/feature_codes/widgets/feature_codes_screen.h"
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
#include "velkira/src/ui/navigation/velkira_nav.h"
#include "velkira/src/ui/widgets/velkira_modal_layer.h"

namespace tavrin {
namespace {

using namespace testing_support;

// Runs the whole shell against a fake engine and an in-memory keyring, with one central and one
// registered line. A test calls open() first, then acts through press(), typeText() and
// chooseOption(), and checks what the screen shows, what the engine was told or what the provider
// holds. The helpers that need a window, settle() and root() among them, can't be used before
// open().
class FeatureCodesInTheShell : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp skips the test body but not TearDown, which copes with a shell and
    // window that were never created.
    ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
    // The substitutes go in before any provider is read, so that what is built below finds them.
    useEngine(container, engine);
    useKeyringOnly(container, keyring);
    Central north;
    north.id = "c1";
    north.name = "Norte";
    north.domain = "norte.example";
    // Saved before the line is imported, because the line refers to it through centralId "c1".
    awaitTask(container.notifier(centralsProvider).save(north));
    // Line "n" belongs to the central Norte, line "g" to none.
    auto importing =
        container.notifier(accountsProvider)
            .import({lineModel("n", {.label = "Recepción"}, {.centralId = "c1"})}, {}, false);
    ASSERT_TRUE(awaitTask(importing).isSuccess());
    // Reading the provider creates the controller, so it exists by the time the engine reports the
    // line as registered.
    container.read(sipControllerProvider);
    engine->setRegistration("n", RegistrationState::registered());
    settleApp();
  }
  void TearDown() override {
    // The widgets go first, then the container they were built on. The last settle runs what the
    // disposal left queued.
    shell.reset();
    window.reset();
    container.dispose();
    settleApp();
  }

  // Opening twice in one test needs shell and then window reset first, as Pictures does. Otherwise
  // assigning the window would destroy the old one while the old shell still exists.
  void open(int width = 1280, int height = 720) {
    window = std::make_unique<UiWindow>(width, height);
    shell = std::make_unique<MainNavigationShell>(container);
    window->show(*shell);
    settle();
  }
  void settle() {
    settleApp();
    window->settle();
  }
  Gtk::Widget& root() { return window->window(); }
  // Scrolls what holds the widget until it is in view, then clicks it, as the
  // operator would.
  void press(Gtk::Widget& w) {
    // Climbs to the nearest scroller with measurable content and handles only that one. A widget
    // outside any scroller is clicked where it is.
    for (Gtk::Widget* p = w.get_parent(); p; p = p->get_parent()) {
      auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(p);
      if (!scroller) continue;
      // GTK puts a child that can't scroll by itself inside a viewport, so the real content sits
      // one level deeper.
      auto* viewport = dynamic_cast<Gtk::Bin*>(scroller->get_child());
      Gtk::Widget* content = viewport ? viewport->get_child() : nullptr;
      int x = 0, y = 0;
      if (!content || !w.translate_coordinates(*content, 0, 0, x, y)) break;
      auto adjustment = scroller->get_vadjustment();
      // Aims to leave 40 pixels above the widget, kept between 0 and the furthest scroll position.
      // With y at 500, a content height of 900 and a page of 600, the wish is 460 but the limit is
      // 300, so it scrolls to 300. With y at 20 the wish is -20, so it stays at 0.
      adjustment->set_value(std::max(
          0.0, std::min<double>(y - 40, adjustment->get_upper() - adjustment->get_page_size())));
      // The new position has to reach the layout before the click, or the click would use the old
      // place.
      settle();
      break;
    }
    click(w);
    settle();
  }
  void press(const std::string& name) { press(named(name)); }
  // Waits for the widget to appear, up to the limit of 3000, so callers need no wait of their own
  // after opening a screen. It throws instead of using ASSERT because it returns a reference and
  // gtest's fatal checks need a void function. The message lists every name found and marks the
  // hidden ones, which shows whether a text changed or a screen never opened.
  Gtk::Widget& named(const std::string& name) {
    Gtk::Widget* w = nullptr;
    runUntil(
        [&] {
          settle();
          return (w = findByName(root(), name)) != nullptr;
        },
        3000);
    if (!w) {
      std::string all;
      for (Gtk::Widget* d : descendants(root())) {
        const std::string n = accessibleName(*d);
        if (!n.empty()) all += n + (isShown(*d) ? "" : " (hidden)") + "; ";
      }
      throw std::runtime_error("nothing shown is named " + name + " among " + all);
    }
    return *w;
  }
  // Waits in the same way as named(), so it suits texts that should appear. For something that
  // should be absent the tests call findByName directly, which answers at once instead of running
  // out the limit.
  bool shows(const std::string& text) {
    return runUntil(
        [&] {
          settle();
          return findLabel(root(), text) != nullptr;
        },
        3000);
  }
  // Looks once and does not wait, so the form must already be on screen. The tests make sure of it
  // with shows() first.
  Gtk::Entry& field(const std::string& name) {
    for (Gtk::Entry* entry : findAll<Gtk::Entry>(root(), true)) {
      if (accessibleName(*entry) == name) return *entry;
    }
    throw std::runtime_error("no field named " + name);
  }
  // Searches inside the dialer only, so a widget of the same name elsewhere in the shell can't be
  // taken for the chip.
  Gtk::Widget& dialerChip() {
    auto* dialer = findFirst<DialerScreen>(root(), true);
    if (!dialer) throw std::runtime_error("no dialer");
    Gtk::Widget* chip = findByName(*dialer, "Códigos PBX");
    if (!chip) throw std::runtime_error("no chip");
    return *chip;
  }
  // The options menu of the row with that label, activated at that entry.
  void chooseOption(const std::string& rowLabel, const std::string& option) {
    // The label finds the row's clickable part; the options button is its sibling in the same box,
    // so the search goes up one level and through the children.
    Gtk::Widget& row = named(rowLabel);
    auto* line = dynamic_cast<Gtk::Box*>(row.get_parent());
    ASSERT_NE(line, nullptr);
    Gtk::MenuButton* more = nullptr;
    for (Gtk::Widget* child : line->get_children()) {
      if (auto* m = dynamic_cast<Gtk::MenuButton*>(child)) more = m;
    }
    // A fatal check here ends only this helper. The test is marked as failed but goes on after the
    // call.
    ASSERT_NE(more, nullptr) << rowLabel << " has no options";
    EXPECT_EQ(accessibleName(*more), "Opciones en esta central");
    ASSERT_NE(more->get_popup(), nullptr);
    for (Gtk::Widget* item : more->get_popup()->get_children()) {
      auto* menuItem = dynamic_cast<Gtk::MenuItem*>(item);
      if (menuItem && menuItem->get_label() == option) {
        // Activates the entry directly, without opening the popup first.
        menuItem->activate();
        settle();
        return;
      }
    }
    FAIL() << rowLabel << " has no option " << option;
  }
  FeatureCodesScreen* codesScreen() { return findFirst<FeatureCodesScreen>(root(), true); }
  // Can be called more than once in a test. On a second visit the codes screen may still be open,
  // and then the settings entry is not pressed again. Callers choose the level themselves
  // afterwards with showLevel().
  void openCodesFromSettings() {
    shell->goTo(AppSection::settings);
    settle();
    if (codesScreen()) return;  // still open in the settings stack
    press("Códigos de la central");
    ASSERT_TRUE(runUntil(
        [&] {
          settle();
          return codesScreen() != nullptr;
        },
        3000));
  }

  StorageTestEnv env;
  std::shared_ptr<FakeSipEngine> engine = std::make_shared<FakeSipEngine>();
  std::shared_ptr<MemorySecretStore> keyring = std::make_shared<MemorySecretStore>();
  platform::state::Container container;
  std::unique_ptr<UiWindow> window;
  std::unique_ptr<MainNavigationShell> shell;
};

// Covers the three ways a dialled code can go: with a value, with the value cancelled or left
// empty, and without a value to ask for.
TEST_F(FeatureCodesInTheShell, ACodeWithAValueAsksForItAndDialsTheResolvedCode) {
  open();
  press(dialerChip());
  ASSERT_TRUE(shows("Norte · Se marcan como un número")) << "the line's central heads the list";
  press("Desviar mis llamadas");
  ASSERT_TRUE(shows("Número o interno de destino"));
  // Cleared just before the action, so that the comparison below sees only what "Usar" caused.
  engine->clearCommands();
  // The spaces and the letter are dropped and leave 204, which takes the place of {} in *72{} and
  // gives *72204.
  typeText(field("Número o interno de destino"), " 2a04 ");
  press("Usar");
  ASSERT_TRUE(runUntil(
      [&] {
        settle();
        return !engine->commandsOf("call").empty();
      },
      3000));
  EXPECT_EQ(engine->commandsOf("call"), (std::vector<std::string>{"call(*72204, n)"}))
      << "only the dial characters, trimmed, in place of {}";
  // The line is free again for the next code.
  engine->endCall(engine->activeCalls().at(0).id);
  settle();

  // Cancelling the value dials nothing; so does an empty value.
  for (const char* how : {"Cancelar", "Usar"}) {
    // In the second round "Usar" is pressed with the field untouched, which is the empty value.
    engine->clearCommands();
    press(dialerChip());
    press("Desviar mis llamadas");
    ASSERT_TRUE(shows("Número o interno de destino"));
    press(how);
    settle();
    // An absence can't be waited for, so the loop runs a little longer to give a late dial the
    // chance to show up.
    runFor(100);
    EXPECT_TRUE(engine->commandsOf("call").empty()) << how;
  }
  // A code without a value is dialled at once.
  engine->clearCommands();
  press(dialerChip());
  // This code has no {}, so no question comes between the press and the call.
  press("Mi buzón");
  ASSERT_TRUE(runUntil(
      [&] {
        settle();
        return !engine->commandsOf("call").empty();
      },
      3000));
  EXPECT_EQ(engine->commandsOf("call"), (std::vector<std::string>{"call(*66, n)"}));
}

// The settings list and the dialer's picker read the same stored codes, so hiding in one has to
// show in the other. The line "n" belongs to "c1", which is why the picker uses that central's
// list.
TEST_F(FeatureCodesInTheShell, ACodeHiddenForACentralIsNotOfferedOnItsLine) {
  open();
  openCodesFromSettings();
  EXPECT_EQ(codesScreen()->state().shownLevel, 0u) << "the general list first";
  // Index 0 is the general level; the centrals follow it.
  EXPECT_EQ(codesScreen()->state().levels[1].title, "Norte");
  codesScreen()->showLevel("c1");
  settle();
  ASSERT_TRUE(shows("Agregar código de esta central"));
  chooseOption("Capturar la llamada de un interno", "Ocultar en esta central");
  ASSERT_TRUE(shows("Oculto en esta central · Se marca · pide: Interno que está sonando"));
  EXPECT_FALSE(named("Capturar la llamada de un interno").is_sensitive())
      << "a hidden code's row is dimmed";

  shell->goTo(AppSection::dialer);
  settle();
  press(dialerChip());
  ASSERT_TRUE(shows("Norte · Se marcan como un número"));
  // Proves that the picker has been filled, so the missing entry checked next really means hidden
  // and not still loading.
  EXPECT_NE(findByName(root(), "Escuchar un interno"), nullptr);
  EXPECT_EQ(findByName(root(), "Capturar la llamada de un interno"), nullptr)
      << "hidden in the line's central";
  press("Cancelar");
  settle();

  // The general list still has it, and showing it again brings it back.
  openCodesFromSettings();
  codesScreen()->showLevel("c1");
  settle();
  chooseOption("Capturar la llamada de un interno", "Mostrar de nuevo");
  ASSERT_TRUE(shows("General · Se marca · pide: Interno que está sonando"));
  // Equal sizes show that for "c1" nothing is held back any more and that no extra entry was left
  // behind.
  EXPECT_EQ(featureCodesFor(container.read(featureCodesProvider), "c1").size(),
            builtInFeatureCodes().size());
}

TEST_F(FeatureCodesInTheShell, AnInCallCodeGoesIntoTheCallAsTones) {
  open();
  const SipCall call = engine->incomingCall("n", "sip:301@pbx");
  settle();
  press("Atender");
  auto* panel = dynamic_cast<CallsPanel*>(shell->callsPanel());
  ASSERT_NE(panel, nullptr);
  Gtk::Widget* keypad = nullptr;
  // The keypad button has to be enabled as well as present, so the wait covers both before
  // pressing it.
  ASSERT_TRUE(runUntil([&] {
    settle();
    keypad = findByName(*panel, "Teclado");
    return keypad && keypad->is_sensitive();
  }));
  press(*keypad);
  press("Códigos en llamada");
  ASSERT_TRUE(shows("Norte · Se mandan como tonos a la llamada en curso"));
  EXPECT_EQ(findByName(root(), "Mi buzón"), nullptr) << "only in-call codes";
  engine->clearCommands();
  press("Transferir (por la central)");
  ASSERT_TRUE(runUntil(
      [&] {
        settle();
        return !engine->commandsOf("sendDtmf").empty();
      },
      3000));
  // The tones must carry the id of this very call. The card then shows the same "#" among its
  // digits.
  EXPECT_EQ(engine->commandsOf("sendDtmf"),
            (std::vector<std::string>{"sendDtmf(" + call.id + ", #)"}));
  EXPECT_EQ(panel->cardOf(call.id)->digits(), "#");
}

// Adds a code at the central's level and then edits a general one there. The first must get a new
// id; the second must keep its id, so that it takes the general code's place for "c1" only.
TEST_F(FeatureCodesInTheShell, ACodeAddedForACentralIsItsOwnAndAPersonalisedOneReplacesTheGeneral) {
  open();
  openCodesFromSettings();
  codesScreen()->showLevel("c1");
  settle();
  press("Agregar código de esta central");
  ASSERT_TRUE(shows("Nuevo código"));
  // Saving with the required fields empty keeps the form open with its errors, so the fields can
  // be filled right after.
  press("Guardar");
  EXPECT_TRUE(shows("Obligatorio"));
  typeText(field("Nombre"), "Modo noche");
  // The x is not a dial character and is dropped while {} stays, so *99{} is stored. No name was
  // given for the value, hence "pide: dato" in the row.
  typeText(field("Código"), "*9x9{}");
  press("Guardar");
  ASSERT_TRUE(shows("Solo de esta central · Se marca · pide: dato"));
  const auto& all = container.read(featureCodesProvider);
  ASSERT_EQ(all.size(), builtInFeatureCodes().size() + 1);
  EXPECT_EQ(all.back().code, "*99{}");
  EXPECT_EQ(all.back().centralId, std::optional<std::string>("c1"));
  // Searching backwards from position 0 finds the prefix only at the very start, so the result 0
  // means that the id begins with "custom-".
  EXPECT_EQ(all.back().id.rfind("custom-", 0), 0u) << all.back().id;
  EXPECT_EQ(all.back().group, "Otros");

  // Tapping a general code at the central's level personalises it.
  press("Mi buzón");
  ASSERT_TRUE(shows("Personalizar código"));
  // A general code opened at a central has no entry there yet, so there is nothing to delete.
  EXPECT_EQ(findByName(root(), "Borrar código"), nullptr);
  EXPECT_TRUE(
      shows("Se guarda como código de Norte: reemplaza al general solo en ella. El "
            "general no cambia."));
  Gtk::Entry& code = field("Código");
  // The field starts with the general *66, which has to go before the new code is typed.
  code.set_text("");
  typeText(code, "*67");
  press("Guardar");
  ASSERT_TRUE(shows("Personalizado en esta central · general: *66 · Se marca"));
  const auto resolved = featureCodesFor(container.read(featureCodesProvider), "c1");
  const auto mine = std::find_if(resolved.begin(), resolved.end(),
                                 [](const FeatureCode& c) { return c.id == "my_voicemail"; });
  ASSERT_NE(mine, resolved.end());
  EXPECT_EQ(mine->code, "*67");
  // Index 8 is the place of my_voicemail in the built-in order, so inserting a code before it
  // breaks this check.
  EXPECT_EQ(featureCodesFor(container.read(featureCodesProvider), std::nullopt)[8].code, "*66")
      << "the general code is unchanged";
}

// Walks through the screens at three window sizes and writes an image of each. The images are not
// compared with anything; the test fails only when an expected text or widget is missing.
TEST_F(FeatureCodesInTheShell, Pictures) {
  FeatureCode forward;
  for (const FeatureCode& c : builtInFeatureCodes()) {
    if (c.id == "forward_on") forward = c;
  }
  forward.centralId = "c1";
  forward.code = "*21{}";
  // Saved once for all sizes. Every question in the loop is answered "No" and every form is left
  // without saving, so the override is still there for the next round.
  awaitTask(container.notifier(featureCodesProvider).save(forward));
  for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{800, 600}}) {
    open(w, h);
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    press(dialerChip());
    ASSERT_TRUE(shows("Norte · Se marcan como un número"));
    // Gives whatever is still moving on screen time to come to rest before the picture.
    runFor(300);
    writePng(root(), "feature-code-picker-" + size);
    press("Desviar mis llamadas");
    ASSERT_TRUE(shows("Número o interno de destino"));
    runFor(300);
    writePng(root(), "feature-code-argument-" + size);
    press("Cancelar");
    settle();
    openCodesFromSettings();
    runFor(300);
    writePng(root(), "feature-codes-general-" + size);
    codesScreen()->showLevel("c1");
    settle();
    runFor(300);
    writePng(root(), "feature-codes-central-" + size);
    press("Desviar mis llamadas");
    ASSERT_TRUE(shows("Editar código"));
    runFor(300);
    writePng(root(), "feature-code-edit-" + size);
    // The questions and the new code's form, each closed again with "No" or
    // by going back.
    press("Volver al general");
    ASSERT_TRUE(
        shows("Se borra la versión de esta central de \"Desviar mis llamadas\" y vuelve "
              "a usarse la general."));
    writePng(root(), "feature-code-back-to-general-question-" + size);
    press("No");
    // Leaves the edit screen without saving. The question was already closed by "No", so the list
    // is what comes back.
    VelkiraNav::pop(*findFirst<FeatureCodeEditScreen>(root(), true));
    settle();
    press("Agregar código de esta central");
    ASSERT_TRUE(shows("Nuevo código"));
    writePng(root(), "feature-code-new-" + size);
    VelkiraNav::pop(*findFirst<FeatureCodeEditScreen>(root(), true));
    settle();
    press("Volver a los generales");
    ASSERT_NE(findByName(root(), "Sí, borrar"), nullptr);
    writePng(root(), "feature-codes-back-to-general-question-" + size);
    press("No");
    EXPECT_EQ(findFirst<VelkiraModalLayer>(root(), true), nullptr) << "the question closed";
    // Shell before window, and both before open() builds new ones for the next size.
    shell.reset();
    window.reset();
  }
}

}  // namespace
}  // namespace tavrin
