#include "src/features/dialer/widgets/dialer_screen.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/window.h>

#include <cmath>

#include "platform/core/debug.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/account/presentation/call_account.h"
#include "src/features/audio/data/key_tone_notifier.h"
#include "src/features/call/data/sip_engine_provider.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/dialer/presentation/dialpad.h"
#include "src/features/dialer/presentation/number_input.h"
#include "src/features/outgoing/widgets/desk_icons.h"
#include "src/features/dialer/widgets/desk_style.h"
#include "src/features/history/data/call_history_notifier.h"
#include "src/features/outgoing/presentation/call_actions.h"
#include "src/features/outgoing/presentation/line_picker.h"
#include "src/features/outgoing/widgets/desk_services.h"
#include "src/features/shortcuts/data/keyboard_shortcuts_repository.h"
#include "src/features/shortcuts/widgets/answer_keys.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_key_modifiers.h"

namespace tavrin {
namespace {

void iconButton(Gtk::Button& button, VelkiraIconView& icon, VelkiraIcon glyph, double size) {
  icon.setIcon(glyph);
  icon.setSize(size);
  button.add(icon);
  button.set_focus_on_click(false);
  button.get_style_context()->add_class("tavrin-round");
}

void smallChip(Gtk::Button& chip, const std::string& text) {
  chip.set_label(text);
  chip.set_focus_on_click(false);
  chip.get_style_context()->add_class("tavrin-chip");
  VelkiraAccessible::setName(chip, text);
}

}  // namespace

DialerScreen::DialerScreen(platform::state::Container& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      pad_([this](const std::string& key) { append(key); }, 68, true),
      scope_(container) {
  DeskStyle::ensure();
  installDeskServices(container, *this, scope_.token());
  get_style_context()->add_class("tavrin-dialer");
  set_can_focus(false);

  column_.set_halign(Gtk::ALIGN_CENTER);
  column_.set_valign(Gtk::ALIGN_START);
  column_.set_hexpand(true);
  pack_start(column_, true, true);

  // The line chip, or the hint that there is no line. Its label is never cut:
  // a long line title with " (por defecto) · llamando" goes on a second line.
  chipLabel_.set_line_wrap(true);
  chipLabel_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  chipLabel_.set_justify(Gtk::JUSTIFY_CENTER);
  chipIcon_.setSize(18);
  chipDrop_.setIcon(DeskIcons::dropDown);
  chipDrop_.setSize(18);
  chipBox_.pack_start(chipIcon_, false, false);
  chipBox_.pack_start(chipLabel_, true, true);
  chipBox_.pack_start(chipDrop_, false, false);
  chip_.add(chipBox_);
  chip_.set_focus_on_click(false);
  chipWidth_.set_halign(Gtk::ALIGN_CENTER);
  chipWidth_.add(chip_);
  chip_.get_style_context()->add_class("tavrin-chip");
  chip_.get_style_context()->add_class("tavrin-dialer-chip");
  chip_.signal_clicked().connect([this] {
    if (view_.chipPicks) platform::detach(pickLine(scope_.token()));
  });
  noLine_.set_text("No hay ninguna línea registrada");
  noLine_.get_style_context()->add_class("dim-label");
  noLine_.get_style_context()->add_class("tavrin-dialer-hint");
  column_.pack_start(chipWidth_, false, false);
  column_.pack_start(noLine_, false, false);

  // The number, in a card.
  number_.set_alignment(0.5);
  number_.set_has_frame(false);
  number_.set_input_purpose(Gtk::INPUT_PURPOSE_PHONE);
  number_.get_style_context()->add_class("tavrin-dialer-number");
  number_.set_hexpand(true);
  VelkiraAccessible::setName(number_, "Número");
  // While a call rings, its Enter and Space answer (the shell's shortcut).
  leaveAnswerKeysToShell(number_);
  iconButton(erase_, eraseIcon_, DeskIcons::backspace, 22);
  erase_.set_relief(Gtk::RELIEF_NONE);
  VelkiraAccessible::setTooltipAndName(erase_, "Borrar");
  erase_.signal_clicked().connect([this] { backspace(); });
  numberRow_.get_style_context()->add_class("velkira-card");
  numberRow_.pack_start(number_, true, true);
  numberRow_.pack_start(erase_, false, false);
  column_.pack_start(numberRow_, false, false);

  column_.pack_start(pad_, false, false);

  // Redial, call, add to contacts.
  iconButton(redial_, redialIcon_, DeskIcons::redial, 24);
  redial_.get_style_context()->add_class("tavrin-tonal");
  iconButton(call_, callIcon_, DeskIcons::call, 30);
  call_.get_style_context()->add_class("tavrin-call-filled");
  VelkiraAccessible::setTooltipAndName(call_, "Llamar");
  iconButton(addContact_, addIcon_, DeskIcons::personAdd, 24);
  addContact_.get_style_context()->add_class("tavrin-tonal");
  actions_.set_halign(Gtk::ALIGN_CENTER);
  for (Gtk::Button* b : {&redial_, &call_, &addContact_}) {
    b->set_valign(Gtk::ALIGN_CENTER);
    actions_.pack_start(*b, false, false);
  }
  column_.pack_start(actions_, false, false);
  redial_.signal_clicked().connect([this] { platform::detach(redial(scope_.token())); });
  call_.signal_clicked().connect([this] { platform::detach(call(scope_.token())); });
  addContact_.signal_clicked().connect([this] {
    const std::string n = trimmed(number_.get_text());
    if (!n.empty()) scope_.container().read(dialerAddContactProvider)(n);
  });

  // Quick codes.
  smallChip(voicemail_, "*66 Buzón");
  smallChip(pickup_, "*8 Captura");
  smallChip(codes_, "Códigos PBX");
  chips_.set_halign(Gtk::ALIGN_CENTER);
  for (Gtk::Button* b : {&voicemail_, &pickup_, &codes_}) chips_.pack_start(*b, false, false);
  column_.pack_start(chips_, false, false);
  voicemail_.signal_clicked().connect([this] {
    number_.set_text("*66");
    number_.set_position(-1);
  });
  pickup_.signal_clicked().connect([this] {
    number_.set_text("*8");
    number_.set_position(-1);
  });
  codes_.signal_clicked().connect([this] { platform::detach(featureCode(scope_.token())); });

  // The number field: filtered input, tracked changes, Enter calls.
  lastSeen_ = container.read(dialNumberProvider);
  number_.set_text(lastSeen_);
  number_.signal_insert_text().connect(sigc::mem_fun(*this, &DialerScreen::onInsert), false);
  number_.signal_changed().connect(sigc::mem_fun(*this, &DialerScreen::onNumberChanged));
  number_.signal_activate().connect([this] {
    if (view_.canCall) platform::detach(call(scope_.token()));
  });
  // Keys nothing inside took, the field's included (Escape).
  signal_key_press_event().connect(sigc::mem_fun(*this, &DialerScreen::onKey), false);
  number_.signal_key_press_event().connect(
      [this](GdkEventKey* e) {
        if (e->type != GDK_KEY_PRESS) return false;
        // The field's keys are told from their repeats here; onKey leaves them.
        if (!held_.press(e->hardware_keycode, e->time)) {
          // A held digit types once: the field would type every repeat. A
          // held Enter submits once: its repeats would call the number its
          // first press loaded.
          const VelkiraKeyModifiers mods = VelkiraKeyModifiers::of(e);
          return e->keyval == GDK_KEY_Escape || e->keyval == GDK_KEY_Return ||
                 e->keyval == GDK_KEY_KP_Enter ||
                 dialKeyFor(e->keyval, mods.ctrl, mods.meta).has_value();
        }
        if (e->keyval != GDK_KEY_Escape) return false;
        return onKey(e);
      },
      false);
  auto released = [this](GdkEventKey* e) {
    held_.release(e->hardware_keycode);
    return false;
  };
  number_.signal_key_release_event().connect(released, false);
  signal_key_release_event().connect(released, false);

  layout(1.0);
  show_all_children();
  // Shown or hidden by the view, whatever shows the screen.
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&chipWidth_, &noLine_, &chipDrop_}) {
    w->set_no_show_all(true);
  }
  scope_.watch(sipControllerProvider, [this](const SipState&) { refresh(); });
  scope_.watch(dialLineIdProvider, [this](const std::optional<std::string>&) { refresh(); });
  scope_.watch(accountsProvider, [this](const std::vector<SipAccountModel>&) { refresh(); });
  scope_.watch(callAccountProvider, [this](const std::optional<SipAccount>&) { refresh(); });
  scope_.watch(lastOutgoingCallProvider, [this](const std::optional<CallLogEntry>&) { refresh(); });
  scope_.watch(dialNumberProvider, [this](const std::string& n) {
    if (n != number_.get_text()) number_.set_text(n);
  });
}

DialerScreen::~DialerScreen() {
  focusWatch_.disconnect();
}

void DialerScreen::refresh() {
  show(dialerView(scope_.container()));
}

void DialerScreen::show(const DialerView& v) {
  view_ = v;
  const bool hasLine = v.line.has_value();
  chipWidth_.set_visible(hasLine);
  noLine_.set_visible(!hasLine);
  chipLabel_.set_text(v.chipText);
  chipIcon_.setIcon(v.lineIsDefault ? DeskIcons::defaultLine : DeskIcons::line);
  chipDrop_.set_visible(v.chipPicks);
  VelkiraAccessible::setName(chip_, v.chipText);
  call_.set_sensitive(v.canCall);
  redial_.set_sensitive(v.canRedial);
  VelkiraAccessible::setTooltipAndName(redial_, v.redialTooltip);
  for (Gtk::Button* b : {&voicemail_, &pickup_, &codes_}) b->set_sensitive(v.canCall);
  const std::string n = trimmed(number_.get_text());
  addContact_.set_sensitive(!n.empty());
  VelkiraAccessible::setTooltipAndName(addContact_, addContactTooltip(n));
}

void DialerScreen::setContentScale(double factor) {
  DeskStyle::setDialerScale(factor);
  layout(factor);
}

void DialerScreen::layout(double s) {
  auto r = [s](double v) { return static_cast<int>(std::lround(v * s)); };
  column_.set_size_request(r(328), -1);
  chipWidth_.setMaxWidth(r(328));
  column_.set_spacing(r(14));
  column_.set_margin_top(r(16));
  column_.set_margin_bottom(r(16));
  column_.set_margin_start(r(16));
  column_.set_margin_end(r(16));
  pad_.set_row_spacing(r(8));
  pad_.set_column_spacing(r(8));
  pad_.setKeySize(r(68));
  redial_.set_size_request(r(52), r(52));
  addContact_.set_size_request(r(52), r(52));
  call_.set_size_request(r(68), r(68));
  actions_.set_spacing(r(20));
  chips_.set_spacing(r(8));
  numberRow_.set_size_request(-1, r(64));
  redialIcon_.setSize(24 * s);
  addIcon_.setSize(24 * s);
  callIcon_.setSize(30 * s);
  eraseIcon_.setSize(22 * s);
  chipIcon_.setSize(18 * s);
  chipDrop_.setSize(18 * s);
}

void DialerScreen::on_map() {
  Gtk::Box::on_map();
  if (!focusWatch_.connected()) {
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
      focusWatch_ = window->signal_set_focus().connect(
          [this](Gtk::Widget*) { scope_.defer([this] { claimFocus(); }); });
    }
  }
  scope_.defer([this] { claimFocus(); });
}

void DialerScreen::claimFocus() {
  if (!get_mapped()) return;
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (!window) return;
  Gtk::Widget* focus = window->get_focus();
  // Only when the focus fell back to the dialer or above it.
  if (focus && focus != &number_ && number_.is_ancestor(*focus)) {
    number_.grab_focus_without_selecting();
  } else if (!focus) {
    number_.grab_focus_without_selecting();
  }
}

void DialerScreen::onInsert(const Glib::ustring& text, int* position) {
  if (filtering_) return;
  const std::string kept = dialInputFormatters.insertion(number_.get_text().raw(), text.raw());
  if (kept == text.raw()) return;
  g_signal_stop_emission_by_name(number_.gobj(), "insert-text");
  if (kept.empty()) return;
  filtering_ = true;
  number_.insert_text(kept, static_cast<int>(Glib::ustring(kept).size()), *position);
  filtering_ = false;
}

void DialerScreen::onNumberChanged() {
  const std::string text = number_.get_text();
  if (text == lastSeen_) return;
  if (text.size() == lastSeen_.size() + 1) {
    std::size_t at = 0;
    while (at < lastSeen_.size() && lastSeen_[at] == text[at]) ++at;
    const std::string key = text.substr(at, 1);
    flashKey(key);
    playTone(key);
  }
  lastSeen_ = text;
  scope_.container().notifier(dialNumberProvider).set(text);
  refresh();
}

void DialerScreen::flashKey(const std::string& key) {
  flash_.cancel();
  pad_.setHighlighted(key == "+" ? std::string("0") : key);
  flash_ = platform::Timer::once(150, [this] { pad_.setHighlighted(std::nullopt); });
}

void DialerScreen::playTone(const std::string& key) {
  if (key == "+") return;
  if (!scope_.container().read(keyToneProvider)) return;
  auto engine = scope_.container().read(sipEngineProvider);
  platform::detach([](std::shared_ptr<SipEngine> engine, std::string key) -> platform::Task<void> {
    try {
      co_await engine->playKeyTone(key);
    } catch (const std::exception& e) {
      platform::debugPrint(std::string("[Tavrin Teclado] Sin sonido de tecla: ") + e.what());
    }
  }(engine, key));
}

void DialerScreen::append(const std::string& key) {
  number_.set_text(number_.get_text() + key);
  number_.set_position(-1);
}

void DialerScreen::backspace() {
  Glib::ustring text = number_.get_text();
  if (text.empty()) return;
  text.erase(text.size() - 1);
  number_.set_text(text);
  number_.set_position(-1);
}

bool DialerScreen::onKey(GdkEventKey* event) {
  if (event->type != GDK_KEY_PRESS) return false;
  // A repeat of a held key is no key press (the field tells its own keys).
  if (!number_.is_focus() && !held_.press(event->hardware_keycode, event->time)) return false;
  if (!scope_.container().read(keyboardShortcutsProvider).dialerDirectTyping) return false;
  if (event->keyval == GDK_KEY_Escape) {
    if (number_.get_text().empty()) return false;
    number_.set_text("");
    return true;
  }
  if (number_.has_focus()) return false;
  const VelkiraKeyModifiers mods = VelkiraKeyModifiers::of(event);
  if (auto key = dialKeyFor(event->keyval, mods.ctrl, mods.meta)) {
    append(*key);
    number_.grab_focus_without_selecting();
    number_.set_position(-1);
    return true;
  }
  if (event->keyval == GDK_KEY_BackSpace) {
    backspace();
    return true;
  }
  if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) {
    // A focused button takes its Enter as it takes Space: the line chip
    // opens its picker, "Códigos PBX" its codes, a key of the pad types.
    if (Gtk::Button* button = focusedButton()) {
      if (button->is_sensitive()) button->activate();
      return true;
    }
    if (view_.canCall) platform::detach(call(scope_.token()));
    return true;
  }
  return false;
}

Gtk::Button* DialerScreen::focusedButton() {
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  Gtk::Widget* focus = window ? window->get_focus() : nullptr;
  if (!focus || !focus->is_ancestor(*this)) return nullptr;
  return dynamic_cast<Gtk::Button*>(focus);
}

void DialerScreen::loadLast() {
  const auto& last = scope_.container().read(lastOutgoingCallProvider);
  if (!last) return;
  if (last->accountId() &&
      scope_.container().read(sipControllerProvider).isRegistered(*last->accountId())) {
    scope_.container().notifier(dialLineIdProvider).set(*last->accountId());
  }
  number_.set_text(last->remoteUser());
  number_.set_position(-1);
}

platform::Task<void> DialerScreen::call(VelkiraAliveToken alive) {
  const std::string n = trimmed(number_.get_text());
  if (n.empty()) {
    loadLast();
    co_return;
  }
  std::optional<std::string> line;
  if (view_.line) line = view_.line->id;
  const bool placed = co_await placeCall(alive, scope_.container(), n, line);
  if (placed && !alive.expired()) number_.set_text("");
}

platform::Task<void> DialerScreen::redial(VelkiraAliveToken alive) {
  const auto last = view_.lastOutgoing;
  if (!last) co_return;
  co_await placeCall(alive, scope_.container(), last->remoteUser(), last->accountId());
}

platform::Task<void> DialerScreen::pickLine(VelkiraAliveToken alive) {
  std::optional<std::string> proposed;
  if (view_.line) proposed = view_.line->id;
  platform::state::Container& c = scope_.container();
  auto picked = co_await showLinePicker(c, proposed);
  if (!picked || alive.expired()) co_return;
  c.notifier(dialLineIdProvider).set(*picked);
}

platform::Task<void> DialerScreen::featureCode(VelkiraAliveToken alive) {
  std::optional<std::string> central;
  std::optional<std::string> line;
  if (view_.line) {
    line = view_.line->id;
    for (const auto& model : scope_.container().read(accountsProvider)) {
      if (model.account().id == *line) central = model.centralId();
    }
  }
  platform::state::Container& c = scope_.container();
  auto digits = co_await c.read(dialerFeatureCodePickerProvider)(central);
  if (!digits || alive.expired()) co_return;
  co_await placeCall(alive, c, *digits, line);
}

}  // namespace tavrin
