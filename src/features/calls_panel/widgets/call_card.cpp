#include "src/features/calls_panel/widgets/call_card.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/entry.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include "platform/async/clock.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/call/presentation/toast_sink.h"
#include "src/features/dialer/presentation/dialpad.h"
#include "src/features/dialer/presentation/number_input.h"
#include "src/features/feature_codes/widgets/feature_code_picker.h"
#include "src/features/lines/presentation/line_modes_service.h"
#include "src/features/outgoing/widgets/desk_icons.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_modal.h"

namespace tavrin {
namespace {

VelkiraIcon iconOf(CallControlKind kind, bool selected) {
  switch (kind) {
    case CallControlKind::mute:
      return selected ? DeskIcons::micOff : DeskIcons::mic;
    case CallControlKind::speaker:
      return selected ? DeskIcons::speakerOff : DeskIcons::speaker;
    case CallControlKind::hold:
      return DeskIcons::pause;
    case CallControlKind::keypad:
      return DeskIcons::dialpad;
    case CallControlKind::transfer:
      return DeskIcons::forward;
    case CallControlKind::hangup:
      break;
  }
  return DeskIcons::callEnd;
}

Gtk::Button* textButton(const std::string& text, const char* styleClass) {
  auto* b = Gtk::make_managed<Gtk::Button>(text);
  b->set_focus_on_click(false);
  if (styleClass) b->get_style_context()->add_class(styleClass);
  VelkiraAccessible::setName(*b, text);
  return b;
}

}  // namespace

CallCard::CallCard(platform::state::Container& container, const CallItem& item)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), item_(item), scope_(container) {
  get_style_context()->add_class("tavrin-call-card");
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  detail_.set_ellipsize(Pango::ELLIPSIZE_END);
  detail_.get_style_context()->add_class("tavrin-call-detail");
  switch (item.kind) {
    case CallItemKind::incoming:
      buildIncoming();
      break;
    case CallItemKind::silent:
    case CallItemKind::held:
      buildTile();
      break;
    case CallItemKind::active:
      buildActive();
      break;
  }
  refreshTexts();
  refreshControls();
  show_all();
  if (item.kind == CallItemKind::active) {
    keypadArea_.hide();
    machineChip_.set_visible(item_.machineStatus.has_value());
  }
}

CallCard::~CallCard() = default;

void CallCard::buildIncoming() {
  get_style_context()->add_class("tavrin-ringing");
  auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  top->pack_start(*Gtk::make_managed<VelkiraIconView>(DeskIcons::ringing, 26), false, false);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  title_.set_halign(Gtk::ALIGN_START);
  title_.get_style_context()->add_class("tavrin-call-title");
  detail_.set_halign(Gtk::ALIGN_START);
  texts->pack_start(title_, false, false);
  texts->pack_start(detail_, false, false);
  top->pack_start(*texts, true, true);
  pack_start(*top, false, false);

  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  micToggle_ = Gtk::make_managed<Gtk::ToggleButton>();
  speakerToggle_ = Gtk::make_managed<Gtk::ToggleButton>();
  for (auto* t : {micToggle_, speakerToggle_}) {
    t->set_focus_on_click(false);
    t->get_style_context()->add_class("tavrin-control");
    t->add(*Gtk::make_managed<VelkiraIconView>(DeskIcons::mic, 20));
    row->pack_start(*t, false, false);
  }
  micToggle_->signal_toggled().connect([this] {
    if (syncing_) return;
    report(scope_.container().notifier(sipControllerProvider).toggleMute(item_.call));
    refreshControls();
  });
  speakerToggle_->signal_toggled().connect([this] {
    if (syncing_) return;
    report(scope_.container().notifier(sipControllerProvider).toggleSpeaker(item_.call.id));
    refreshControls();
  });
  auto* decline = textButton("Rechazar", "tavrin-hangup");
  auto* answer = textButton("Atender", "tavrin-answer");
  decline->signal_clicked().connect(
      [this] { report(scope_.container().notifier(sipControllerProvider).hangup(item_.call.id)); });
  answer->signal_clicked().connect(
      [this] { report(scope_.container().notifier(sipControllerProvider).answer(item_.call.id)); });
  row->pack_end(*answer, false, false);
  row->pack_end(*decline, false, false);
  pack_start(*row, false, false);
}

void CallCard::buildTile() {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  row->pack_start(
      *Gtk::make_managed<VelkiraIconView>(
          item_.kind == CallItemKind::held ? DeskIcons::pause : DeskIcons::speakerOff, 22),
      false, false);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  title_.set_halign(Gtk::ALIGN_START);
  title_.get_style_context()->add_class("tavrin-call-title");
  detail_.set_halign(Gtk::ALIGN_START);
  // The line and the waiting time are never cut: beside the two buttons they
  // wrap onto a second line instead.
  detail_.set_ellipsize(Pango::ELLIPSIZE_NONE);
  detail_.set_line_wrap(true);
  detail_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  detail_.set_xalign(0);
  texts->pack_start(title_, false, false);
  texts->pack_start(detail_, false, false);
  row->pack_start(*texts, true, true);
  auto* hangup = textButton("Colgar", "tavrin-hangup");
  hangup->signal_clicked().connect(
      [this] { report(scope_.container().notifier(sipControllerProvider).hangup(item_.call.id)); });
  Gtk::Button* take = nullptr;
  if (item_.kind == CallItemKind::held) {
    take = textButton("Retomar", "tavrin-answer");
    take->signal_clicked().connect([this] {
      report(scope_.container().notifier(sipControllerProvider).resume(item_.call.id));
    });
  } else {
    take = textButton("Atender", "tavrin-answer");
    take->signal_clicked().connect([this] {
      report(scope_.container().read(lineModesServiceProvider)->takeSilent(item_.call.id));
    });
  }
  for (auto* b : {hangup, take}) b->set_valign(Gtk::ALIGN_CENTER);
  row->pack_end(*take, false, false);
  row->pack_end(*hangup, false, false);
  pack_start(*row, false, false);
}

void CallCard::buildActive() {
  title_.set_halign(Gtk::ALIGN_CENTER);
  title_.get_style_context()->add_class("tavrin-call-title-large");
  detail_.set_halign(Gtk::ALIGN_CENTER);
  detail_.set_justify(Gtk::JUSTIFY_CENTER);
  pack_start(title_, false, false);
  pack_start(detail_, false, false);

  // The answering machine's chip, while it has the call.
  machineIcon_.setIcon(DeskIcons::voicemail);
  machineIcon_.setSize(16);
  machineText_.set_ellipsize(Pango::ELLIPSIZE_END);
  machineChip_.pack_start(machineIcon_, false, false);
  machineChip_.pack_start(machineText_, false, false);
  machineChip_.set_halign(Gtk::ALIGN_CENTER);
  machineChip_.get_style_context()->add_class("tavrin-machine-chip");
  pack_start(machineChip_, false, false);

  // The in-call keypad, hidden at first.
  digitsLabel_.get_style_context()->add_class("tavrin-call-title");
  pad_ = std::make_unique<Dialpad>([this](const std::string& key) { sendKey(key); }, 48, false);
  keypadBox_.pack_start(digitsLabel_, false, false);
  keypadBox_.pack_start(*pad_, false, false);
  auto* codes = textButton("Códigos en llamada", nullptr);
  codes->set_relief(Gtk::RELIEF_NONE);
  codes->set_halign(Gtk::ALIGN_CENTER);
  codes->signal_clicked().connect([this] { platform::detach(sendFeatureCode(scope_.token())); });
  keypadBox_.pack_start(*codes, false, false);
  keypadArea_.add(keypadBox_);
  // Hidden until the operator opens it: a show_all over the panel must not open it.
  keypadArea_.set_no_show_all(true);
  keypadBox_.show_all();
  // The area takes the keys typed while the focus is anywhere in it; the
  // keys themselves and "Códigos en llamada" are the stops of Tab (an area
  // that took the focus itself would be one stop for the whole keypad).
  keypadArea_.set_can_focus(false);
  VelkiraAccessible::setName(keypadArea_, "DTMF");
  keypadArea_.signal_key_press_event().connect(sigc::mem_fun(*this, &CallCard::onKeypadKey), false);
  keypadArea_.signal_key_release_event().connect(
      [this](GdkEventKey* e) {
        heldKeys_.release(e->hardware_keycode);
        return false;
      },
      false);
  pack_start(keypadArea_, false, false);

  controls_.set_homogeneous(true);
  for (const CallControl& c : activeControls(item_, keypadShown_)) {
    auto* cell = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    Gtk::Button* button = c.kind == CallControlKind::hangup
                              ? Gtk::make_managed<Gtk::Button>()
                              : Gtk::make_managed<Gtk::ToggleButton>();
    button->set_focus_on_click(false);
    button->set_halign(Gtk::ALIGN_CENTER);
    button->get_style_context()->add_class("tavrin-control");
    if (c.kind == CallControlKind::hangup) button->get_style_context()->add_class("tavrin-hangup");
    auto* icon = Gtk::make_managed<VelkiraIconView>(iconOf(c.kind, c.selected), 20);
    button->add(*icon);
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->get_style_context()->add_class("tavrin-control-label");
    // Two words ("Activar mic.", "Activar parlante") take two lines in their
    // cell rather than widening the row of controls.
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_max_width_chars(9);
    cell->pack_start(*button, false, false);
    cell->pack_start(*label, false, false);
    controls_.pack_start(*cell, true, true);
    activeControls_.push_back({c.kind, button, icon, label});
    const CallControlKind kind = c.kind;
    button->signal_clicked().connect([this, kind, button] {
      if (syncing_) return;
      auto& sip = scope_.container().notifier(sipControllerProvider);
      switch (kind) {
        case CallControlKind::mute:
          report(sip.toggleMute(item_.call));
          break;
        case CallControlKind::speaker:
          report(sip.toggleSpeaker(item_.call.id));
          break;
        case CallControlKind::hold:
          report(sip.toggleHold(item_.call));
          break;
        case CallControlKind::keypad: {
          // Closed with the focus on one of its keys (a click leaves it
          // there): the focus goes to "Teclado", not with the keys out of sight.
          auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
          Gtk::Widget* focus = window ? window->get_focus() : nullptr;
          if (keypadShown_ && focus && focus->is_ancestor(keypadArea_)) button->grab_focus();
          keypadShown_ = !keypadShown_;
          keypadArea_.set_visible(keypadShown_);
          if (keypadShown_) {
            scope_.defer([this] { focusKeypad(); });
            revealControlsOnceLaidOut();
          }
          break;
        }
        case CallControlKind::transfer:
          platform::detach(transfer(scope_.token()));
          break;
        case CallControlKind::hangup:
          report(sip.hangup(item_.call.id));
          break;
      }
      refreshControls();
    });
  }
  pack_start(controls_, false, false);
  refreshControls();
  // The talk time, every second while the card is on screen.
  tick_ = platform::Timer::periodic(1000, [this] { refreshTexts(); });
}

void CallCard::update(const CallItem& item) {
  item_ = item;
  refreshTexts();
  refreshControls();
}

void CallCard::refreshTexts() {
  title_.set_text(item_.title);
  switch (item_.kind) {
    case CallItemKind::incoming:
      detail_.set_text(incomingDetail(item_));
      break;
    case CallItemKind::silent:
    case CallItemKind::held:
      detail_.set_text(tileDetail(item_));
      break;
    case CallItemKind::active:
      detail_.set_text(activeDetail(item_));
      machineText_.set_text(item_.machineStatus.value_or(""));
      machineChip_.set_visible(item_.machineStatus.has_value());
      break;
  }
}

void CallCard::refreshControls() {
  syncing_ = true;
  if (micToggle_) {
    micToggle_->set_active(item_.call.muted);
    VelkiraAccessible::setTooltipAndName(*micToggle_, item_.call.muted
                                                          ? "Activar micrófono"
                                                          : "Atender con el micrófono silenciado");
    static_cast<VelkiraIconView*>(micToggle_->get_child())
        ->setIcon(item_.call.muted ? DeskIcons::micOff : DeskIcons::mic);
  }
  if (speakerToggle_) {
    speakerToggle_->set_active(item_.speakerMuted);
    VelkiraAccessible::setTooltipAndName(
        *speakerToggle_, item_.speakerMuted
                             ? "Activar parlante"
                             : "Silenciar el timbre y atender con el parlante silenciado");
    static_cast<VelkiraIconView*>(speakerToggle_->get_child())
        ->setIcon(item_.speakerMuted ? DeskIcons::speakerOff : DeskIcons::speaker);
  }
  const auto controls = activeControls(item_, keypadShown_);
  for (std::size_t i = 0; i < controls.size() && i < activeControls_.size(); ++i) {
    const CallControl& c = controls[i];
    Control& w = activeControls_[i];
    if (auto* toggle = dynamic_cast<Gtk::ToggleButton*>(w.button)) toggle->set_active(c.selected);
    w.button->set_sensitive(c.enabled);
    // Its name under it fades with it.
    w.label->set_sensitive(c.enabled);
    w.icon->setIcon(iconOf(c.kind, c.selected));
    w.label->set_text(c.label);
    VelkiraAccessible::setTooltipAndName(*w.button, c.label);
  }
  digitsLabel_.set_text(digits_);
  syncing_ = false;
}

void CallCard::focusKeypad() {
  // Its first key: typed digits go to the area around it, and Tab goes on
  // through the keys.
  if (Gtk::Button* first = pad_ ? pad_->key("1") : nullptr; first && first->get_mapped()) {
    first->grab_focus();
  }
}

void CallCard::flashKey(const std::string& key) {
  if (!pad_) return;
  flash_.cancel();
  pad_->setHighlighted(key == "+" ? std::string("0") : key);
  flash_ = platform::Timer::once(150, [this] { pad_->setHighlighted(std::nullopt); });
}

void CallCard::sendKey(const std::string& key) {
  digits_ += key;
  digitsLabel_.set_text(digits_);
  unsentDigits_ += key;
  if (!sendingDigits_) platform::detach(sendDigits(scope_.token()));
}

// Keys typed while a send is going out wait here and go out together, in
// order, as the next sequence. A send the engine refuses (the controller
// already waited out a sequence still going out) is told once, at once, and
// what waited behind it is dropped.
platform::Task<void> CallCard::sendDigits(VelkiraAliveToken alive) {
  sendingDigits_ = true;
  platform::state::Container& c = scope_.container();
  const std::string callId = item_.call.id;
  while (!unsentDigits_.empty()) {
    const std::string digits = unsentDigits_;
    platform::Task<Result<void>> send = c.notifier(sipControllerProvider).sendDtmf(callId, digits);
    const Result<void> result = co_await send;
    if (alive.expired()) co_return;
    if (result.isSuccess()) {
      unsentDigits_.erase(0, digits.size());
    } else {
      unsentDigits_.clear();
      c.read(toastSinkProvider)->show(result.failure()->message(), ToastType::error);
    }
  }
  sendingDigits_ = false;
}

platform::Task<void> CallCard::sendFeatureCode(VelkiraAliveToken alive) {
  // The codes of the call's central; the general ones when its line has none.
  platform::state::Container& c = scope_.container();
  std::optional<std::string> central;
  for (const auto& model : c.read(accountsProvider)) {
    if (model.account().id == item_.call.accountId) central = model.centralId();
  }
  auto picking = pickFeatureCode(*this, c, central, FeatureCodeKind::inCall);
  const std::optional<std::string> digits = co_await picking;
  if (!digits || digits->empty() || alive.expired()) co_return;
  sendKey(*digits);  // queued behind any key still going out
}

bool CallCard::onKeypadKey(GdkEventKey* event) {
  if (event->type != GDK_KEY_PRESS) return false;
  const bool control = event->state & GDK_CONTROL_MASK;
  const bool meta = event->state & (GDK_META_MASK | GDK_SUPER_MASK);
  auto key = dialKeyFor(event->keyval, control, meta);
  // A held key sends its tone once: its repeats are taken and dropped.
  if (!heldKeys_.press(event->hardware_keycode, event->time)) return key && *key != "+";
  if (!key || *key == "+") return false;
  flashKey(*key);
  sendKey(*key);
  return true;
}

void CallCard::report(platform::Task<Result<void>> operation) {
  platform::detach(reportTask(std::move(operation), scope_.token()));
}

platform::Task<void> CallCard::reportTask(platform::Task<Result<void>> operation,
                                          VelkiraAliveToken alive) {
  platform::state::Container& c = scope_.container();
  Result<void> result = co_await operation;
  if (result.isError() && !alive.expired()) {
    c.read(toastSinkProvider)->show(result.failure()->message(), ToastType::error);
  }
}

platform::Task<void> CallCard::transfer(VelkiraAliveToken alive) {
  auto target = std::make_shared<std::string>();
  std::vector<VelkiraDialogAction<bool>> actions;
  actions.push_back({"Cancelar", false, VelkiraButtonStyle::text});
  actions.push_back({"Transferir", true, VelkiraButtonStyle::filled});
  // A named task: GCC 12 destroys the temporaries built inside co_await (the
  // body's copy of target, the title) twice.
  platform::Task<std::optional<bool>> dialog = VelkiraModal::showDialog<bool>(
      *this, "Transferir", DeskIcons::forward,
      [target](const VelkiraModalRoute<bool>& route) -> Gtk::Widget* {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        auto* caption = Gtk::make_managed<Gtk::Label>();
        caption->set_text("Interno o número");
        caption->set_xalign(0);
        caption->get_style_context()->add_class("tavrin-field-caption");
        auto* entry = Gtk::make_managed<Gtk::Entry>();
        entry->set_input_purpose(Gtk::INPUT_PURPOSE_PHONE);
        caption->set_mnemonic_widget(*entry);
        VelkiraAccessible::setName(*entry, "Interno o número");
        // Typed or pasted, the field keeps what can be dialled ("20-1" is 201).
        auto filtering = std::make_shared<bool>(false);
        entry->signal_insert_text().connect(
            [entry, filtering](const Glib::ustring& text, int* position) {
              if (*filtering) return;
              const std::string kept =
                  dialInputFormatters.insertion(entry->get_text().raw(), text.raw());
              if (kept == text.raw()) return;
              g_signal_stop_emission_by_name(entry->gobj(), "insert-text");
              if (kept.empty()) return;
              *filtering = true;
              entry->insert_text(kept, static_cast<int>(Glib::ustring(kept).size()), *position);
              *filtering = false;
            },
            false);
        entry->signal_changed().connect([entry, target] { *target = entry->get_text(); });
        entry->signal_map().connect([entry] { entry->grab_focus(); });
        // Enter transfers, as the dialog's "Transferir" does.
        entry->signal_activate().connect([route] { route.pop(true); });
        box->pack_start(*caption, false, false);
        box->pack_start(*entry, false, false);
        box->show_all();
        return box;
      },
      std::move(actions));
  const std::optional<bool> chosen = co_await dialog;
  if (alive.expired() || chosen != true) co_return;
  std::string t = *target;
  t.erase(0, t.find_first_not_of(" \t"));
  t.erase(t.find_last_not_of(" \t") + 1);
  if (t.empty()) co_return;
  report(scope_.container().notifier(sipControllerProvider).blindTransfer(item_.call.id, t));
}

// The keypad opens above the controls and pushes them down: in a low window
// "Colgar" would go below the panel's edge. Once the row has its new place
// (its next allocation, then an idle so the panel's scroller has its new
// extent), the panel scrolls just enough to show the row.
void CallCard::revealControlsOnceLaidOut() {
  revealOnAllocate_.disconnect();
  revealOnAllocate_ = controls_.signal_size_allocate().connect([this](Gtk::Allocation&) {
    revealOnAllocate_.disconnect();
    Glib::signal_idle().connect_once([this, alive = scope_.token()] {
      if (!alive.expired()) revealControls();
    });
  });
}

void CallCard::revealControls() {
  if (!controls_.get_mapped()) return;
  Gtk::ScrolledWindow* scroller = nullptr;
  for (Gtk::Widget* w = get_parent(); w && !scroller; w = w->get_parent()) {
    scroller = dynamic_cast<Gtk::ScrolledWindow*>(w);
  }
  if (!scroller || !scroller->get_child()) return;
  int x = 0, bottom = 0;
  if (!controls_.translate_coordinates(*scroller->get_child(), 0, controls_.get_allocated_height(),
                                       x, bottom)) {
    return;
  }
  auto adjustment = scroller->get_vadjustment();
  const double page = adjustment->get_page_size();
  if (bottom > adjustment->get_value() + page) adjustment->set_value(bottom - page);
}

}  // namespace tavrin
