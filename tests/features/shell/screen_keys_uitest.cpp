// The feature screens by keyboard, in the whole shell on the fake engine:
// - Tab walks every form in reading order (a row's field before the buttons
//   beside it, top to bottom);
// - Enter on a focused chip does what Space does;
// - "Buscar y filtrar" hands the keyboard to its search, and folding it
//   back with the focus inside leaves the focus on the toggle;
// - the in-call keypad's keys and "Códigos en llamada" are Tab stops, and a
//   key reached by Tab sends its tone;
// - "Colgar" on the call card is a push button;
// - Escape never throws away what was typed in the audio profile editor,
//   the tag screen or the greeting editor: it hangs up instead;
// - in a dialog or sheet, Escape clears a search first and then closes,
//   keeps one whose field holds typed text open with it, and closes an
//   empty one with the focus back on its opener;
// - while a call rings, Enter on a focused chip answers it.
#include <atk/atk.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/async/manual_clock.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/account/widgets/account_screens.h"
#include "src/features/audio/widgets/audio_profile_editor.h"
#include "src/features/backup/presentation/backup_texts.h"
#include "src/features/backup/widgets/backup_section.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/calls_panel/widgets/calls_panel.h"
#include "src/features/centrals/widgets/central_screens.h"
#include "src/features/contacts/presentation/contacts_screen_model.h"
#include "src/features/contacts/widgets/contact_edit_screen.h"
#include "src/features/dialer/widgets/dialer_screen.h"
#include "src/features/feature_codes/presentation/feature_code_picker_model.h"
#include "src/features/history/presentation/history_screen_model.h"
#include "src/features/lines/presentation/lines_screen_model.h"
#include "src/features/lines/widgets/tag_lines_screen.h"
#include "src/features/outgoing/widgets/line_picker_content.h"
#include "src/features/settings/widgets/greeting_screens.h"
#include "src/features/settings/widgets/hosted_screen.h"
#include "src/features/settings/widgets/settings_screen.h"
#include "src/features/shell/presentation/shell_model.h"
#include "src/features/shell/widgets/main_navigation_shell.h"
#include "tests/features/shell/shell_on_keys.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/support/test_lines.h"
#include "tests/support/two_centrals.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_input.h"
#include "tests/support/ui/ui_render.h"
#include "tests/support/ui/ui_window.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/ui/navigation/collapsible_filters.h"
#include "velkira/src/ui/navigation/velkira_stack_screen.h"
#include "velkira/src/ui/widgets/velkira_layer_host.h"

namespace tavrin {
namespace {

using namespace testing_support;

class ScreenKeysTest : public ShellOnKeys {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
    useEngine(container, engine);
    useKeyringOnly(container, std::make_shared<MemorySecretStore>());
    auto imported = container.notifier(accountsProvider)
                        .import({lineModel("a", {.label = "Alfa"}), lineModel("b", {.label = "Beta"})},
                                {}, false);
    ASSERT_TRUE(awaitTask(imported).isSuccess());
    settleApp();
    container.read(sipControllerProvider);
    for (const char* id : {"a", "b"}) engine->setRegistration(id, RegistrationState::registered());
    settleApp();
  }

  SipCall talking() {
    const SipCall call = connectedCall();
    // Past the second after the ringing in which Enter and Space count as a
    // late answer and press nothing.
    clock.advance(LateAnswerKeys::kAfterRingingMs + 1);
    settle();
    return call;
  }
  Gtk::Widget* topWidget(AppSection section) {
    const VelkiraStackEntry* top = stackOf(section)->top();
    return top && top->stackable ? top->stackable->stackContent() : nullptr;
  }
  VelkiraModalLayer* layer() {
    VelkiraLayerHost* host = VelkiraLayerHost::of(shell_->appShell());
    return host ? host->topLayer() : nullptr;
  }
  DialerScreen& dialer() { return *findFirst<DialerScreen>(*shell_, true); }
  void walkEveryForm(MainNavigationShell& shell);
};

// Where a focus stop stands in the form: its box in the form's coordinates.
struct StopBox {
  std::string name;
  int x, y, w, h;
};

// Measured in the scrolled content, which stays put while the form scrolls
// to show the focus.
StopBox boxIn(Gtk::Widget& stop, Gtk::Widget& form) {
  Gtk::Widget* frame = &form;
  for (Gtk::Widget* up = stop.get_parent(); up && up != &form; up = up->get_parent()) {
    if (auto* viewport = dynamic_cast<Gtk::Viewport*>(up); viewport && viewport->get_child()) {
      frame = viewport->get_child();
      break;
    }
  }
  int x = -1000, y = -1000;
  stop.translate_coordinates(*frame, 0, 0, x, y);
  std::string name = accessibleName(stop);
  for (Gtk::Widget* up = stop.get_parent(); name.empty() && up && up != &form;
       up = up->get_parent()) {
    name = accessibleName(*up);  // a combo's button is named by its combo
  }
  return {std::string(G_OBJECT_TYPE_NAME(stop.gobj())) + " \"" + name + "\"", x, y,
          stop.get_allocated_width(), stop.get_allocated_height()};
}

// In reading order: the next stop is further along the same row (their
// heights overlap), or on a row below.
bool readsAfter(const StopBox& a, const StopBox& b) {
  const bool sameRow = std::min(a.y + a.h, b.y + b.h) > std::max(a.y, b.y);
  return sameRow ? b.x > a.x : b.y > a.y;
}

// Every form and editor: Tab from its first stop on until the focus leaves
// it; each stop reads after the one before.
TEST_F(ScreenKeysTest, TabWalksEveryFormInReadingOrder) {
  saveTwoCentrals(container);
  // A central whose address takes two lines under the drop-down.
  Central far;
  far.id = "pbx-3";
  far.name = "Sede norte";
  far.domain = "central-telefonica-de-la-sede-norte-del-edificio-principal-y-anexos.empresa.example";
  awaitTask(container.notifier(centralsProvider).save(far));
  // At the operator's window sizes, whose profiles scale the text.
  // With a call the calls panel stands beside the forms, which narrows them.
  struct Desk {
    int w, h;
    VelkiraDeviceProfile profile;
    bool call;
  };
  for (const Desk& desk : {Desk{1280, 720, VelkiraDeviceProfile::desktopLandscape, false},
                           Desk{1280, 720, VelkiraDeviceProfile::desktopLandscape, true},
                           Desk{1920, 1080, VelkiraDeviceProfile::largeDesktopLandscape, false},
                           Desk{1024, 720, VelkiraDeviceProfile::tabletLandscape, false},
                           // A tablet held upright: the forms take the whole width.
                           Desk{800, 720, VelkiraDeviceProfile::tabletPortrait, false}}) {
    SCOPED_TRACE(std::to_string(desk.w) + "x" + std::to_string(desk.h) +
                 (desk.call ? " with a call" : ""));
    shell_.reset();
    window_.reset();
    MainNavigationShell& shell = open(desk.w, desk.h, desk.profile);
    std::optional<SipCall> call;
    if (desk.call) call = talking();
    walkEveryForm(shell);
    if (call) engine->endCall(call->id);
    settle();
  }
}

void ScreenKeysTest::walkEveryForm(MainNavigationShell& shell) {
  struct Form {
    const char* what;
    AppSection section;
    std::function<VelkiraStackablePtr()> make;
    // Done before the walk: a refused save shows its messages under the
    // fields, which makes them taller than the buttons beside them.
    const char* refusedBy = nullptr;
  };

  const SipAccount existing = container.notifier(accountsProvider).byId("a")->account();
  const Form forms[] = {
      {"Nueva cuenta", AppSection::settings,
       [&] { return accountEditScreen(container, std::nullopt); }},
      {"Nueva cuenta from the lines, on a central", AppSection::lines,
       [&] { return accountEditScreen(container, std::nullopt, "pbx-1"); }},
      {"Nueva cuenta on a central with a long address", AppSection::lines,
       [&] { return accountEditScreen(container, std::nullopt, "pbx-3"); }},
      {"Nueva cuenta, refused", AppSection::settings,
       [&] { return accountEditScreen(container, std::nullopt); }, "Guardar y registrar"},
      {"Editar cuenta", AppSection::settings, [&] { return accountEditScreen(container, existing); }},
      {"Nueva central", AppSection::settings,
       [&] { return centralEditScreen(container, std::nullopt); }},
      {"Nueva central, refused", AppSection::settings,
       [&] { return centralEditScreen(container, std::nullopt); }, "Guardar"},
      {"Nuevo contacto", AppSection::contacts,
       [&] { return std::make_shared<ContactEditScreen>(container, std::nullopt); }},
      {"Nuevo contacto, refused", AppSection::contacts,
       [&] { return std::make_shared<ContactEditScreen>(container, std::nullopt); }, "Guardar"},
      {"Nuevo perfil de audio", AppSection::settings,
       [&] { return audioProfileEditorScreen(container, std::nullopt); }},
      {"Agregar etiqueta", AppSection::lines,
       [&] {
         return std::make_shared<TagLinesScreen>(2, std::vector<std::string>{"Ventas", "Soporte"},
                                                 [](const std::string&) {});
       }},
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.what);
    shell.goTo(form.section);
    settle();
    stackOf(form.section)->push(form.make());
    settle();
    Gtk::Widget* screen = topWidget(form.section);
    ASSERT_NE(screen, nullptr);
    if (form.refusedBy) {
      Gtk::Button* save = shownButton(*screen, form.refusedBy);
      ASSERT_NE(save, nullptr);
      scrollIntoView(*save);
      click(*save);
      settle();
      ASSERT_EQ(topWidget(form.section), screen) << "the save was refused";
    }
    window_->window().unset_focus();
    // The window as the active one, as it is whenever the operator types:
    // in an inactive window GTK gives a focused button the focus again on
    // Tab instead of moving it on (a window beside the display's pointer,
    // on a display without a window manager, is one).
    showKeyboardFocus(*screen);
    ASSERT_TRUE(screen->child_focus(Gtk::DIR_TAB_FORWARD));
    settle();
    std::vector<StopBox> stops;
    std::string path, hidden;
    for (int i = 0; i < 60 && focus() && isInside(*focus(), *screen); ++i) {
      stops.push_back(boxIn(*focus(), *screen));
      if (!isShown(*focus())) hidden += stops.back().name + "\n";
      path += stops.back().name + " at " + std::to_string(stops.back().x) + "," +
              std::to_string(stops.back().y) + "\n";
      pressKey(shell, GDK_KEY_Tab);
      settle();
    }
    EXPECT_GE(stops.size(), 2u) << path;
    std::string outOfOrder;
    for (std::size_t i = 1; i < stops.size(); ++i) {
      if (!readsAfter(stops[i - 1], stops[i])) {
        outOfOrder += stops[i].name + " comes after " + stops[i - 1].name + "\n";
      }
    }
    EXPECT_EQ(outOfOrder, "") << "the stops:\n" << path;
    EXPECT_EQ(hidden, "") << "stops nobody sees (in a folded block)";
    stackOf(form.section)->pop();
    settle();
  }
}

// Enter on a focused chip: what Space does on it.
TEST_F(ScreenKeysTest, EnterOnAFocusedChipDoesWhatSpaceDoes) {
  saveTwoCentrals(container);  // the lines show their central filter
  MainNavigationShell& shell = open();
  engine->endCall(talking().id);  // the history shows its filters once it has a call
  settle();
  struct Chip {
    const char* what;
    AppSection section;
    std::function<Gtk::Widget*()> find;
    // What a press did; reset() puts things back.
    std::function<bool()> pressed;
    std::function<void()> reset;
  };
  auto closeLayer = [&] {
    if (VelkiraModalLayer* l = layer()) l->dismiss();
    settle();
  };
  auto numberIs = [&](const char* n) { return dialer().numberField().get_text() == n; };
  auto clearNumber = [&] {
    dialer().numberField().set_text("");
    settle();
  };
  auto linesChip = [&](const std::string& label) -> Gtk::Widget* {
    for (auto* chip : findAll<Gtk::ToggleButton>(shell, true)) {
      if (chip->get_label().find(label) == 0) return chip;
    }
    return nullptr;
  };
  auto linesChipOn = [&](const std::string& label) {
    auto* chip = dynamic_cast<Gtk::ToggleButton*>(linesChip(label));
    return chip && chip->get_active();
  };
  auto historyChip = [&]() -> Gtk::ToggleButton* {
    for (auto* chip : findAll<Gtk::ToggleButton>(shell, true)) {
      if (chip->get_style_context()->has_class("velkira-chip") &&
          chip->get_label() != HistoryScreenModel::kAllChip) {
        return chip;
      }
    }
    return nullptr;
  };
  auto centralChip = [&]() -> Gtk::MenuButton* {
    for (auto* chip : findAll<Gtk::MenuButton>(shell, true)) {
      if (accessibleName(*chip).rfind("Central", 0) == 0) return chip;
    }
    return nullptr;
  };
  const Chip chips[] = {
      {"the line chip", AppSection::dialer,
       [&]() -> Gtk::Widget* { return shownButton(dialer(), dialer().view().chipText); },
       [&] { return findFirst<LinePickerContent>(shell, true) != nullptr; }, closeLayer},
      {"Códigos PBX", AppSection::dialer, [&] { return shownButton(dialer(), "Códigos PBX"); },
       [&] { return layer() != nullptr; }, closeLayer},
      {"*66 Buzón", AppSection::dialer, [&] { return shownButton(dialer(), "*66 Buzón"); },
       [&] { return numberIs("*66"); }, clearNumber},
      {"*8 Captura", AppSection::dialer, [&] { return shownButton(dialer(), "*8 Captura"); },
       [&] { return numberIs("*8"); }, clearNumber},
      {"a view of the history", AppSection::history, [&] { return historyChip(); },
       [&] { return historyChip()->get_active(); },
       [&] {
         historyChip()->set_active(false);
         settle();
       }},
      {"the central filter", AppSection::lines, [&] { return centralChip(); },
       [&] { return centralChip()->get_active(); },
       [&] {
         centralChip()->set_active(false);
         settle();
       }},
      {"a filter of the lines", AppSection::lines, [&] { return linesChip("Registradas"); },
       [&] { return linesChipOn("Registradas"); },
       [&] {
         if (auto* all = linesChip("Todas")) click(*all);
         settle();
       }},
  };
  for (const Chip& chip : chips) {
    SCOPED_TRACE(chip.what);
    shell.goTo(chip.section);
    settle();
    for (guint key : {guint(GDK_KEY_space), guint(GDK_KEY_Return), guint(GDK_KEY_KP_Enter)}) {
      SCOPED_TRACE(gdk_keyval_name(key));
      Gtk::Widget* w = chip.find();
      ASSERT_NE(w, nullptr);
      ASSERT_FALSE(chip.pressed());
      w->grab_focus();
      ASSERT_TRUE(w->has_focus());
      pressKey(shell, key);
      settle();
      EXPECT_TRUE(chip.pressed());
      EXPECT_EQ(engine->commandsOf("call").size(), 0u) << "the key placed no call";
      chip.reset();
    }
  }
}

// While a call rings, Enter and Space on a focused chip answer it and
// press nothing.
TEST_F(ScreenKeysTest, WhileACallRingsEnterOnAFocusedChipAnswers) {
  MainNavigationShell& shell = open();
  for (guint key : {guint(GDK_KEY_Return), guint(GDK_KEY_space)}) {
    SCOPED_TRACE(gdk_keyval_name(key));
    shell.goTo(AppSection::dialer);
    settle();
    Gtk::Widget* chip = shownButton(dialer(), dialer().view().chipText);
    ASSERT_NE(chip, nullptr);
    chip->grab_focus();
    const SipCall ringing = engine->incomingCall("a", "sip:100@pbx");
    settle();
    engine->clearCommands();
    pressKey(shell, key);
    settle();
    EXPECT_EQ(engine->commandsOf("answer").size(), 1u);
    EXPECT_EQ(layer(), nullptr) << "the chip's picker stayed closed";
    engine->endCall(ringing.id);
    clock.advance(2000);  // past the late answer keys' second
    settle();
  }
}

// On a tablet the lists' searches fold behind "Buscar y filtrar": opening it
// hands the keyboard to the search, folding it with the focus inside gives
// the focus to the toggle.
TEST_F(ScreenKeysTest, BuscarYFiltrarFocusesItsSearch) {
  MainNavigationShell& shell = open(1024, 720, VelkiraDeviceProfile::tabletLandscape);
  engine->endCall(talking().id);  // the calls list shows its search once it has a call
  settle();
  struct List {
    AppSection section;
    const char* search;
  };
  for (const List& list : {List{AppSection::contacts, ContactsScreenModel::kSearchHint},
                           List{AppSection::lines, LinesScreenModel::kSearchHint},
                           List{AppSection::history, HistoryScreenModel::kSearchHint}}) {
    SCOPED_TRACE(list.search);
    shell.goTo(list.section);
    settle();
    Gtk::Widget& panel = shell;
    Gtk::Button* toggle = shownButton(panel, CollapsibleFilters::kExpandTooltip);
    ASSERT_NE(toggle, nullptr);
    toggle->grab_focus();
    pressKey(shell, GDK_KEY_space);
    settle();
    Gtk::Entry* search = shownEntry(panel, list.search);
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(search->has_focus()) << "the search has the keyboard";
    pressKey(shell, GDK_KEY_b);
    settle();
    EXPECT_EQ(search->get_text(), "b") << "what is typed is the search";
    // Folded again with the focus in the search: the focus is on the toggle.
    Gtk::Button* fold = shownButton(panel, CollapsibleFilters::kCollapseTooltip);
    ASSERT_NE(fold, nullptr);
    click(*fold);
    settle();
    EXPECT_EQ(focus(), fold);
    search->set_text("");
    settle();
  }
}

// The in-call keypad: opened by "Teclado", its first key takes the focus;
// Tab walks the twelve keys and "Códigos en llamada"; a key reached by Tab
// sends its tone with Space or Enter, and a typed digit goes out as well.
TEST_F(ScreenKeysTest, TheInCallKeypadsKeysAreTabStops) {
  MainNavigationShell& shell = open();
  const SipCall call = talking();
  auto* panel = dynamic_cast<CallsPanel*>(shell.callsPanel());
  ASSERT_NE(panel, nullptr);
  Gtk::Button* keypad = shownButton(*panel, "Teclado");
  ASSERT_NE(keypad, nullptr);
  click(*keypad);
  settle();
  std::vector<std::string> stops;
  ASSERT_NE(focus(), nullptr);
  stops.push_back(accessibleName(*focus()));
  for (int i = 0; i < 12; ++i) {
    pressKey(shell, GDK_KEY_Tab);
    settle();
    ASSERT_NE(focus(), nullptr);
    stops.push_back(accessibleName(*focus()));
  }
  EXPECT_EQ(stops, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "0",
                                              "#", "Códigos en llamada"}));
  // Back to "5" and press it; then a digit typed there.
  for (int i = 0; i < 8; ++i) pressKey(shell, GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
  settle();
  ASSERT_EQ(accessibleName(*focus()), "5");
  engine->clearCommands();
  pressKey(shell, GDK_KEY_space);
  settle();
  pressKey(shell, GDK_KEY_Return);
  settle();
  pressKey(shell, GDK_KEY_7);
  settle();
  EXPECT_EQ(panel->cardOf(call.id)->digits(), "557");
  EXPECT_EQ(engine->commandsOf("sendDtmf"),
            (std::vector<std::string>{"sendDtmf(" + call.id + ", 5)", "sendDtmf(" + call.id + ", 5)",
                                      "sendDtmf(" + call.id + ", 7)"}));
  writePng(window_->window(), "screen-keys-keypad-focus-1280x720");
  // Closed with a click while the focus is on a key: "Teclado" takes it.
  click(*keypad);
  settle();
  EXPECT_FALSE(shownButton(*panel, "5")) << "the keypad closed";
  EXPECT_EQ(focus(), keypad);
}

// "Colgar" of the active card is a push button to assistive technology;
// the controls with a selected state stay toggles.
TEST_F(ScreenKeysTest, ColgarIsAPushButton) {
  MainNavigationShell& shell = open();
  const SipCall call = talking();
  Gtk::Widget* panel = shell.callsPanel();
  ASSERT_NE(panel, nullptr);
  auto roleOf = [&](const char* name) {
    Gtk::Widget* w = shownButton(*panel, name);
    return w ? atk_object_get_role(gtk_widget_get_accessible(w->gobj())) : ATK_ROLE_INVALID;
  };
  EXPECT_EQ(roleOf("Colgar"), ATK_ROLE_PUSH_BUTTON);
  for (const char* toggle : {"Silenciar", "Parlante", "Teclado"}) {
    EXPECT_EQ(roleOf(toggle), ATK_ROLE_TOGGLE_BUTTON) << toggle;
  }
  engine->clearCommands();
  Gtk::Button* hangUp = shownButton(*panel, "Colgar");
  hangUp->grab_focus();
  pressKey(shell, GDK_KEY_space);
  settle();
  const auto hangUps = engine->commandsOf("hangup");
  ASSERT_EQ(hangUps.size(), 1u);
  EXPECT_NE(hangUps[0].find(call.id), std::string::npos) << hangUps[0];
}

// The editors beside the four forms: as they opened Escape closes them; with
// something typed they stay with it, and Escape hangs up.
TEST_F(ScreenKeysTest, EscapeKeepsWhatWasTypedInEveryEditor) {
  MainNavigationShell& shell = open();
  struct Editor {
    const char* what;
    AppSection section;
    std::function<void()> open;
    const char* field;
  };
  const Editor editors[] = {
      {"Nuevo perfil de audio", AppSection::settings,
       [&] {
         stackOf(AppSection::settings)->push(audioProfileEditorScreen(container, std::nullopt));
       },
       "Nombre"},
      {"Agregar etiqueta", AppSection::lines,
       [&] {
         stackOf(AppSection::lines)
             ->push(std::make_shared<TagLinesScreen>(1, std::vector<std::string>{},
                                                     [](const std::string&) {}));
       },
       "Etiqueta"},
      {"Nueva grabación", AppSection::settings,
       [&] {
         auto* root = findFirst<SettingsScreen>(*shell_, true);
         ASSERT_NE(root, nullptr);
         openGreetingEditor(container, *root, std::nullopt);
       },
       "Nombre"},
  };
  for (const Editor& e : editors) {
    SCOPED_TRACE(e.what);
    shell.goTo(e.section);
    settle();
    auto stack = stackOf(e.section);
    ASSERT_EQ(stack->depth(), 1u);
    talking();
    const std::size_t before = hangups();

    e.open();
    settle();
    ASSERT_EQ(stack->depth(), 2u);
    pressKey(shell, GDK_KEY_Escape);
    settle();
    EXPECT_EQ(stack->depth(), 1u) << "as it opened it closes";
    EXPECT_EQ(hangups(), before);

    e.open();
    settle();
    Gtk::Entry* field = shownEntry(*topWidget(e.section), e.field);
    ASSERT_NE(field, nullptr);
    typeText(*field, "Turno");
    ASSERT_EQ(field->get_text(), "Turno");
    pressKey(shell, GDK_KEY_Escape);
    settle();
    EXPECT_EQ(stack->depth(), 2u) << "Escape kept the screen";
    EXPECT_EQ(field->get_text(), "Turno");
    EXPECT_EQ(hangups(), before + 1) << "and hung up";
    pressKey(shell, GDK_KEY_Escape);
    settle();
    EXPECT_EQ(stack->depth(), 2u) << "without a call too";
    stack->pop();
    settle();
  }
}

// The dialogs and sheets with a field. As it opened, a layer closes on
// Escape and the focus goes back to the control that opened it. A search
// with text clears on the first Escape and the second closes; a field with
// typed text keeps its layer open, whatever number of Escapes. With a call
// on, none of these Escapes hangs it up.
TEST_F(ScreenKeysTest, EscapeInADialogClearsItsSearchFirstAndKeepsWhatWasTyped) {
  saveTwoCentrals(container);
  MainNavigationShell& shell = open();
  talking();
  const std::size_t before = hangups();
  struct Layer {
    const char* what;
    AppSection section;
    std::function<Gtk::Widget*()> opener;
    const char* field;
    bool search;
  };
  const Layer layers[] = {
      {"Transferir", AppSection::dialer,
       [&]() -> Gtk::Widget* {
         auto* panel = findFirst<CallsPanel>(shell, true);
         return panel ? findByName(*panel, "Transferir") : nullptr;
       },
       "Interno o número", false},
      {"Llamar con", AppSection::dialer,
       [&]() -> Gtk::Widget* { return shownButton(dialer(), dialer().view().chipText); },
       "Buscar línea", true},
      {"Códigos PBX", AppSection::dialer,
       [&]() -> Gtk::Widget* { return shownButton(dialer(), "Códigos PBX"); },
       FeatureCodePickerModel::kSearchHint, true},
      {"Importar configuración", AppSection::settings,
       [&]() -> Gtk::Widget* {
         auto* section = findFirst<BackupSection>(shell, true);
         return section ? &section->importTile() : nullptr;
       },
       backup_texts::kImportTitle, false},
  };
  // The layer's field (an entry or a text view) and its text.
  auto fieldOf = [&](const char* name) -> Gtk::Widget* {
    VelkiraModalLayer* l = layer();
    if (!l) return nullptr;
    for (Gtk::Widget* w : findAllByName(*l, name)) {
      if (dynamic_cast<Gtk::Entry*>(w) || dynamic_cast<Gtk::TextView*>(w)) return w;
    }
    return nullptr;
  };
  auto textOf = [](Gtk::Widget& field) -> std::string {
    if (auto* entry = dynamic_cast<Gtk::Entry*>(&field)) return entry->get_text();
    return dynamic_cast<Gtk::TextView&>(field).get_buffer()->get_text();
  };
  for (const Layer& l : layers) {
    SCOPED_TRACE(l.what);
    shell.goTo(l.section);
    settle();
    auto* opener = dynamic_cast<Gtk::Button*>(l.opener());
    ASSERT_NE(opener, nullptr);
    auto openIt = [&]() -> Gtk::Widget* {
      opener->grab_focus();
      opener->clicked();
      Gtk::Widget* field = nullptr;
      runUntil(
          [&] {
            settle();
            field = fieldOf(l.field);
            return field != nullptr;
          },
          3000);
      return field;
    };

    ASSERT_NE(openIt(), nullptr);
    pressKey(shell, GDK_KEY_Escape);
    settle();
    EXPECT_EQ(layer(), nullptr) << "as it opened, Escape closes it";
    EXPECT_EQ(focus(), opener) << "and the focus is back on its opener";

    Gtk::Widget* field = openIt();
    ASSERT_NE(field, nullptr);
    typeText(*field, "201");
    ASSERT_EQ(textOf(*field), "201");
    pressKey(shell, GDK_KEY_Escape);
    settle();
    EXPECT_NE(layer(), nullptr) << "the first Escape leaves it open";
    if (!layer()) continue;
    if (l.search) {
      EXPECT_EQ(textOf(*field), "") << "and clears the search";
      pressKey(shell, GDK_KEY_Escape);
      settle();
      EXPECT_EQ(layer(), nullptr) << "the second closes it";
      EXPECT_EQ(focus(), opener);
    } else {
      EXPECT_EQ(textOf(*field), "201") << "with what was typed";
      pressKey(shell, GDK_KEY_Escape);
      settle();
      EXPECT_NE(layer(), nullptr) << "and so does the next one";
      if (!layer()) continue;
      EXPECT_EQ(textOf(*field), "201");
      layer()->dismiss();
      settle();
    }
    EXPECT_EQ(hangups(), before) << "no Escape in a layer hung up";
  }
}

}  // namespace
}  // namespace tavrin
