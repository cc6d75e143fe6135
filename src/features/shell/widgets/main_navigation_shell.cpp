#include "src/features/shell/widgets/main_navigation_shell.h"

#include "platform/async/main_context.h"
#include "src/app_services.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/audio/presentation/audio_routes.h"
#include "src/features/call/presentation/calls_panel_state.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/diagnostics/data/startup_warnings_notifier.h"
#include "src/features/diagnostics/data/store_write_health_notifier.h"
#include "src/features/history/data/call_history_notifier.h"
#include "src/features/lines/data/line_modes_repository.h"
#include "src/features/lines/presentation/lines_controller.h"
#include "src/features/shell/presentation/app_exit.h"
#include "src/features/shortcuts/data/keyboard_shortcuts_repository.h"
#include "src/features/shortcuts/widgets/answer_keys.h"
#include "velkira/src/notifications/velkira_system_notifications.h"
#include "velkira/src/ui/layout/velkira_media_query.h"
#include "velkira/src/ui/navigation/section_stack_panel.h"
#include "velkira/src/ui/navigation/velkira_side_sheet.h"
#include "velkira/src/ui/shell/velkira_shell_window.h"
#include "velkira/src/ui/widgets/velkira_key_modifiers.h"
#include "velkira/src/ui/widgets/velkira_layer_host.h"
#include "velkira/src/ui/widgets/velkira_toast.h"
#include "velkira/src/ui/workspace/velkira_workspace_pane.h"
#include "velkira/src/ui/workspace/velkira_workspace_shell_hooks.h"

namespace tavrin {
namespace {

constexpr VelkiraIcon outlined(char32_t cp) {
  return {cp, VelkiraIconStyle::outlined};
}
constexpr VelkiraIcon rounded(char32_t cp) {
  return {cp, VelkiraIconStyle::rounded};
}

constexpr VelkiraColor kBadgeRed = 0xFFDC2626;
constexpr double kCallsColumnWidth = 360;

struct SectionLook {
  const char* id;
  const char* label;
  VelkiraIcon icon;
  VelkiraIcon selected;
};

const SectionLook& lookOf(AppSection s) {
  static const SectionLook looks[] = {
      {"lines", "Líneas", outlined(0xE8EF), rounded(0xE8EF)},
      {"dialer", "Teclado", outlined(0xE0BC), rounded(0xE0BC)},
      {"contacts", "Agenda", outlined(0xE0BA), rounded(0xE0BA)},
      {"history", "Llamadas", rounded(0xE8B3), rounded(0xE8B3)},
      {"settings", "Ajustes", outlined(0xE8B8), rounded(0xE8B8)},
  };
  return looks[static_cast<int>(s)];
}

int indexOf(AppSection s) {
  return static_cast<int>(s);
}

}  // namespace

MainNavigationShell::MainNavigationShell(platform::state::Container& container,
                                         ShellScreens screens)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      container_(container),
      screens_(std::move(screens)),
      workspace_(std::make_shared<VelkiraWorkspaceController>()),
      header_(container, "Tavrin Diduzav"),
      drawer_(container, {}, indexOf(current_), [this](int i) { goTo(kAppSections[i]); }),
      footer_(container, {}, indexOf(current_), [this](int i) { goTo(kAppSections[i]); }),
      scope_(container) {
  get_style_context()->add_class("tavrin-main-shell");
  exitListener_ = handleAppExitWith(container_);
  startServices();

  header_.setMenuButtonRule([](const VelkiraShellWindow& w) { return !(w.isPhone || w.isTablet); });
  drawer_.setItems(sectionItems());
  footer_.setItems(sectionItems());

  workspaceBox_ = std::make_unique<VelkiraWorkspaceContainer>(workspace_, panelOf(current_));
  workspaceBox_->set_hexpand(true);
  workspaceBox_->set_vexpand(true);
  workspaceLayer_.add(*workspaceBox_);
  workspaceLayer_.set_hexpand(true);
  body_.pack_start(workspaceLayer_, true, true);
  divider_.get_style_context()->add_class("tavrin-calls-divider");
  body_.pack_start(divider_, false, false);
  callsColumn_.set_size_request(static_cast<int>(kCallsColumnWidth), -1);
  callsColumn_.get_style_context()->add_class("tavrin-calls-column");
  body_.pack_start(callsColumn_, false, false);
  divider_.set_no_show_all(true);
  callsColumn_.set_no_show_all(true);

  VelkiraAppShellParts parts;
  parts.headerBar = &header_;
  parts.body = &body_;
  parts.drawer = &drawer_;
  parts.footerBar = &footer_;
  parts.onOpenSettings = [this] { goTo(AppSection::settings); };
  VelkiraWorkspaceShellHooks::fill(parts, workspace_);
  shell_ = std::make_unique<VelkiraAppShell>(container_, parts);
  followActions_ = VelkiraWorkspaceShellHooks::follow(*shell_, workspace_);
  pack_start(*shell_, true, true);

  // Every change of the call state, with the state before it.
  scope_.keep(container_.listen(
      sipControllerProvider, scope_.guard([this](const SipState& previous, const SipState& next) {
        onSipChanged(&previous, next);
      })));
  scope_.watch(callsIndicatorProvider, [this](const int&) { refresh(); });
  scope_.watch(accountsProvider, [this](const std::vector<SipAccountModel>&) { refresh(); });
  scope_.watch(callsPanelOpenProvider, [this](const bool&) { refresh(); });
  scope_.watch(sectionRequestProvider, [this](const std::optional<AppSection>& request) {
    if (!request) return;
    const AppSection section = *request;
    scope_.defer([this, section] {
      container_.notifier(sectionRequestProvider).set(std::nullopt);
      goTo(section);
    });
  });
  // A missing audio device: said once as a warning, then cleared.
  scope_.watch(audioNoticeProvider, [this](const std::optional<std::string>& notice) {
    if (!notice) return;
    const std::string message = *notice;
    scope_.defer([this, message] {
      container_.notifier(audioNoticeProvider).set(std::nullopt);
      VelkiraToast::show(*shell_, message, ::ToastType::warning);
    });
  });
  std::size_t shownWarnings = 0;
  scope_.watch(startupWarningsProvider, [this, shownWarnings](
                                            const std::vector<StartupWarning>& warnings) mutable {
    for (; shownWarnings < warnings.size(); ++shownWarnings) {
      const std::string message = warnings[shownWarnings].message;
      scope_.defer([this, message] { VelkiraToast::show(*shell_, message, ::ToastType::warning); });
    }
  });
  // A change that could not be saved: said once per failure, after the step
  // that wrote, so that a screen that shows the failure itself has said so.
  scope_.watch(storeWriteHealthProvider, [this](const StoreWriteHealth& health) {
    if (!health.notice) return;
    scope_.defer([this] {
      const std::optional<std::string> notice =
          container_.notifier(storeWriteHealthProvider).takeNotice();
      if (notice) VelkiraToast::show(*shell_, *notice, ::ToastType::warning);
    });
  });
  onSipChanged(nullptr, container_.read(sipControllerProvider));
  show_all();
}

MainNavigationShell::~MainNavigationShell() {
  keyConnection_.disconnect();
  keyReleaseConnection_.disconnect();
  focusConnection_.disconnect();
  focusOutConnection_.disconnect();
  exitListener_.reset();
  followActions_ = {};
}

void MainNavigationShell::startServices() {
  // Reading them starts them; they live as long as the container.
  wakeAppServices(container_);
  container_.read(keyboardShortcutsProvider);
  // Right after this start-up step, before any further event.
  platform::state::Container* container = &container_;
  platform::scheduleMicrotask([container] { platform::detach(startStoredLines(*container)); });
}

const VelkiraWorkspaceScreenPtr& MainNavigationShell::panelOf(AppSection section) {
  auto it = panels_.find(section);
  if (it != panels_.end()) return it->second;
  const SectionLook& look = lookOf(section);
  VelkiraWorkspaceScreenPtr panel;
  if (section == AppSection::dialer) {
    VelkiraWorkspacePaneOptions o;
    o.title = look.label;
    o.icon = look.selected;
    o.overflowBehavior = VelkiraOverflowBehavior::scaleToFit;
    o.designSize = VelkiraDesignSize{360, 680};
    o.key = look.id;
    panel = std::make_shared<VelkiraWorkspacePane>(screens_.dialer(container_), o);
  } else {
    const ShellScreens::Screen& make = section == AppSection::lines      ? screens_.lines
                                       : section == AppSection::contacts ? screens_.contacts
                                       : section == AppSection::history  ? screens_.history
                                                                         : screens_.settings;
    panel = std::make_shared<SectionStackPanel>(
        SectionStackPanel::stackFor(make(container_), look.label), look.selected, look.id);
  }
  return panels_.emplace(section, std::move(panel)).first->second;
}

void MainNavigationShell::goTo(AppSection section) {
  current_ = section;
  drawer_.setSelectedIndex(indexOf(section));
  footer_.setSelectedIndex(indexOf(section));
  const VelkiraWorkspaceScreenPtr& panel = panelOf(section);
  if (workspace_->isScreenPinned(*panel)) {
    workspace_->setActivePane(VelkiraWorkspacePaneType::fixedPane);
    return;
  }
  if (auto stack = panel->paneStack()) stack->popToRoot();
  workspace_->setDynamicScreen(panel);
}

void MainNavigationShell::showLines(LineFilter filter) {
  container_.notifier(lineFilterProvider).set(filter);
  goTo(AppSection::lines);
}

void MainNavigationShell::onSipChanged(const SipState* previous, const SipState& next) {
  const auto& accounts = container_.read(accountsProvider);
  auto modeOf = [this](const std::string& lineId) {
    return container_.read(lineModeProvider(lineId));
  };
  const ShellCallReaction r = callWatch_.onSipChanged(
      previous, next, container_.read(callsPanelOpenProvider), modeOf, accounts);
  if (r.setCallsPanelOpen) {
    const bool open = *r.setCallsPanelOpen;
    scope_.defer([this, open] { container_.notifier(callsPanelOpenProvider).set(open); });
  }
  for (const ShellNotice& n : r.notices) {
    platform::detach(VelkiraSystemNotifications::show(n.title, n.body, n.channel, n.id));
  }
  for (int id : r.closedNotices) platform::detach(VelkiraSystemNotifications::cancel(id));
  const CallIdSet silent = notTheOperators(next);
  bool ringing = false;
  for (const SipCall& call : next.ringingCalls()) ringing |= !silent.count(call.id);
  lateKeys_.ringing(ringing);
  if (r.errorToast) {
    const std::string message = *r.errorToast;
    scope_.defer([this, message] { VelkiraToast::show(*shell_, message, ::ToastType::error); });
  }
  refresh();
}

bool MainNavigationShell::wide() const {
  return width_ >= kWideWindow;
}

std::vector<VelkiraSectionItem> MainNavigationShell::sectionItems() const {
  std::vector<VelkiraSectionItem> items;
  for (AppSection s : kAppSections) {
    const SectionLook& look = lookOf(s);
    items.push_back({look.id, look.label, look.icon, look.selected,
                     s == AppSection::lines ? view_.ringing : 0});
  }
  return items;
}

std::vector<VelkiraNotificationItem> MainNavigationShell::headerItems() {
  using T = VelkiraNotificationType;
  auto openCalls = [this](LineFilter filter) {
    return [this, filter] {
      if (wide()) {
        showLines(filter);
      } else {
        container_.notifier(callsPanelOpenProvider).set(true);
      }
    };
  };
  std::vector<VelkiraNotificationItem> items(5);
  items[0] = {rounded(0xF0DD),
              T::dynamicOnMessage,
              view_.ringing,
              view_.ringingText,
              openCalls(LineFilter::ringing),
              std::nullopt,
              kBadgeRed,
              VelkiraBadgeType::error};
  items[1] = {rounded(0xE0B2),    T::dynamicOnMessage,           view_.outgoing,
              view_.outgoingText, openCalls(LineFilter::inCall), std::nullopt,
              kBadgeRed,          VelkiraBadgeType::info};
  items[2] = {rounded(0xF0D4),  T::dynamicOnMessage,           view_.inCall,
              view_.inCallText, openCalls(LineFilter::inCall), std::nullopt,
              kBadgeRed,        VelkiraBadgeType::info};
  items[3] = {rounded(0xE9CD),
              T::staticAlways,
              0,
              view_.linesText,
              [this] { showLines(LineFilter::all); },
              view_.healthColor ? std::optional<VelkiraColor>(*view_.healthColor) : std::nullopt,
              std::nullopt,
              VelkiraBadgeType::standard};
  items[4] = {rounded(0xE8B3),
              T::staticAlways,
              view_.unseen,
              view_.historyText,
              [this] { goTo(AppSection::history); },
              std::nullopt,
              kBadgeRed,
              VelkiraBadgeType::error};
  return items;
}

void MainNavigationShell::refresh() {
  const ShellHeaderView next =
      shellHeaderView(container_.read(sipControllerProvider), container_.read(accountsProvider),
                      container_.read(callsIndicatorProvider));
  const bool ringingChanged = next.ringing != view_.ringing;
  if (!(next == view_) || !headerSet_) {
    view_ = next;
    headerSet_ = true;
    header_.setNotifications(headerItems());
  }
  if (ringingChanged) {
    drawer_.setItems(sectionItems());
    footer_.setItems(sectionItems());
  }
  placeCalls();
}

void MainNavigationShell::placeCalls() {
  const CallsPlacement next =
      tavrin::callsPlacement(width_, view_.callsExist, container_.read(callsPanelOpenProvider));
  // Every refresh asks; only a new placement moves widgets.
  if (callsPlaced_ && next == placement_) return;
  callsPlaced_ = true;
  placement_ = next;
  auto ensure = [this](std::shared_ptr<Gtk::Widget>& slot, const ShellScreens::Screen& make) {
    if (!slot && make) slot = make(container_);
    return slot.get();
  };
  // The column: the panel beside the workspace.
  Gtk::Widget* panel = next.column ? ensure(callsPanel_, screens_.callsPanel) : nullptr;
  for (Gtk::Widget* child : callsColumn_.get_children()) {
    if (child != panel) callsColumn_.remove(*child);
  }
  if (panel && panel->get_parent() != &callsColumn_) {
    if (panel->get_parent()) panel->get_parent()->remove(*panel);
    callsColumn_.pack_start(*panel, true, true);
    panel->show();
  }
  divider_.set_visible(next.column);
  callsColumn_.set_visible(next.column);
  // The overlay over the workspace on narrow windows.
  Gtk::Widget* overlay = next.overlay ? ensure(callsOverlay_, screens_.callsOverlay) : nullptr;
  for (Gtk::Widget* child : workspaceLayer_.get_children()) {
    if (child != workspaceBox_.get() && child != overlay)
      static_cast<Gtk::Container&>(workspaceLayer_).remove(*child);
  }
  if (overlay && overlay->get_parent() != &workspaceLayer_) {
    workspaceLayer_.add_overlay(*overlay);
    overlay->show();
  }
  // The bar under the header.
  Gtk::Widget* bar = next.bar ? ensure(callsBar_, screens_.callsBar) : nullptr;
  shell_->setTopBar(bar);
}

void MainNavigationShell::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  const double w = VelkiraMediaQuery::of(*this).width;
  if (w != width_) {
    width_ = w;
    // Not from inside the allocation: placing the calls changes the children.
    scope_.defer([this] { placeCalls(); });
  }
}

void MainNavigationShell::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  Gtk::Box::on_hierarchy_changed(previousToplevel);
  keyConnection_.disconnect();
  keyReleaseConnection_.disconnect();
  focusConnection_.disconnect();
  focusOutConnection_.disconnect();
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (!window || !window->get_is_toplevel()) return;
  // Before the window's own key bindings (which would take Enter and Space
  // for its default widget): onKey decides what goes to the focused widget.
  keyConnection_ = window->signal_key_press_event().connect(
      sigc::mem_fun(*this, &MainNavigationShell::onKey), false);
  keyReleaseConnection_ = window->signal_key_release_event().connect(
      [this](GdkEventKey* event) {
        if (actingKey_ && *actingKey_ == event->hardware_keycode) actingKey_.reset();
        return false;
      },
      false);
  // The release of a held key goes to whatever window has the focus then:
  // once the focus leaves, the key is forgotten, so that its next press acts.
  focusOutConnection_ = window->signal_focus_out_event().connect(
      [this](GdkEventFocus*) {
        actingKey_.reset();
        return false;
      },
      false);
  focusConnection_ = window->signal_set_focus().connect([this](Gtk::Widget* focus) {
    // The shell holds the focus only until it moves on; then it is no stop
    // on Tab's way.
    if (focus != this) set_can_focus(false);
    if (!focus) scope_.defer([this] { keepFocusInShell(); });
  });
}

void MainNavigationShell::keepFocusInShell() {
  // The focus fell back to the window (the control that held it went away):
  // it returns to the shell, inside which every screen and shortcut lives.
  // The shell holds it only until something inside takes it (the dialer
  // claims it for its number field at once).
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (!window || !window->get_is_toplevel() || !get_mapped()) return;
  if (window->get_focus()) return;
  // Not from under an open dialog: the focus stays its own.
  if (VelkiraLayerHost* host = VelkiraLayerHost::of(*shell_); host && host->topLayer()) return;
  set_can_focus(true);
  grab_focus();
}

bool MainNavigationShell::on_focus(Gtk::DirectionType direction) {
  // Tab from the shell itself goes on into the screens, as it would from
  // nowhere: the shell is no stop on its way.
  if (get_can_focus() && is_focus()) set_can_focus(false);
  return Gtk::Box::on_focus(direction);
}

bool MainNavigationShell::escapeClosesSomething() {
  // A side sheet goes first, whatever has the focus. A form with unsaved
  // changes in front stays open, and Escape goes on to the hang-up: the
  // operator presses it to end a call, not to throw away what was typed.
  auto sheets = VelkiraSideSheet::openSheets(*shell_);
  if (!sheets.empty()) {
    if (sheets.back()->stack()->topHasUnsavedChanges()) return false;
    sheets.back()->close();
    return true;
  }
  // Then a screen opened over a section's root in the pane in front.
  const auto& screen =
      workspace_->activePane() == VelkiraWorkspacePaneType::fixedPane && workspace_->fixedScreen()
          ? workspace_->fixedScreen()
          : workspace_->dynamicScreen();
  if (auto stack = screen ? screen->paneStack() : nullptr; stack && stack->depth() > 1) {
    if (stack->topHasUnsavedChanges()) return false;
    stack->pop();
    return true;
  }
  return false;
}

bool MainNavigationShell::onKey(GdkEventKey* event) {
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (!window) return false;
  // An open dialog or bottom sheet owns the keyboard: its layer host closes
  // it on Escape and no call shortcut acts behind it.
  if (VelkiraLayerHost* host = VelkiraLayerHost::of(*shell_); host && host->topLayer()) {
    return false;
  }
  // A key held down after it acted: its repeats do nothing more. A held
  // Enter answers once, and its repeats reach no field or button that would
  // place a call; a held Escape ends one call, not one after another.
  const bool repeat = actingKey_ && *actingKey_ == event->hardware_keycode;
  const VelkiraKeyModifiers mods = VelkiraKeyModifiers::of(event);
  ShellKeyPress key;
  key.keyval = event->keyval;
  key.ctrl = mods.ctrl;
  key.shift = mods.shift;
  key.meta = mods.meta;
  key.alt = mods.alt;
  const SipState& sip = container_.read(sipControllerProvider);
  const CallIdSet silent = notTheOperators(sip);
  const KeyboardShortcutsConfig config = container_.read(keyboardShortcutsProvider);
  const auto shortcut = shellShortcutFor(key, config, sip, silent);
  if (repeat) {
    if (shortcut && shortcut->kind == ShellShortcut::Kind::goTo) act(*shortcut);
    return true;
  }
  // A shortcut held with Ctrl or Meta is the shell's wherever the focus is:
  // a text field would only type its digit (Super+1 in the dialer's field).
  // While a call rings, Enter and Space answer it wherever the focus is,
  // unless a text field types them: a focused button or row does not take
  // them, and the dialer's field neither loads nor places a call with them.
  // An open popover (the central filter's list) holds a grab: its item
  // takes the key first.
  const bool popoverOpen = gtk_grab_get_current() != nullptr;
  // An answer key just after the last call stopped ringing was meant for
  // that caller: it neither presses the focused button nor loads or places
  // a call from the dialer. A text field still types it.
  if (!shortcut && !popoverOpen && lateKeys_.isLate(key, config) &&
      !keepsAnswerKeys(window->get_focus())) {
    actingKey_ = event->hardware_keycode;
    return true;
  }
  if (shortcut && !popoverOpen &&
      ((key.ctrl || key.meta) || (shortcut->kind == ShellShortcut::Kind::answer &&
                                  !keepsAnswerKeys(window->get_focus())))) {
    act(*shortcut);
    actingKey_ = event->hardware_keycode;
    return true;
  }
  // The focused widget and its parents first: a text field types its Space
  // and Enter, a stack screen pops on Escape, a button takes its key.
  if (gtk_window_propagate_key_event(window->gobj(), event)) return true;
  if (event->keyval == GDK_KEY_Escape && escapeClosesSomething()) return true;
  if (!shortcut) return false;
  act(*shortcut);
  actingKey_ = event->hardware_keycode;
  return true;
}

CallIdSet MainNavigationShell::notTheOperators(const SipState& sip) const {
  CallIdSet silent = container_.read(silentCallsProvider);
  auto modeOf = [this](const std::string& lineId) {
    return container_.read(lineModeProvider(lineId));
  };
  for (const SipCall& call : sip.ringingCalls()) {
    if (ShellCallWatch::isSilenced(call, modeOf)) silent.insert(call.id);
  }
  return silent;
}

void MainNavigationShell::act(const ShellShortcut& shortcut) {
  auto& controller = container_.notifier(sipControllerProvider);
  switch (shortcut.kind) {
    case ShellShortcut::Kind::goTo:
      goTo(shortcut.section);
      break;
    case ShellShortcut::Kind::answer:
      platform::detach(controller.answer(shortcut.call.id));
      break;
    case ShellShortcut::Kind::hangup:
      platform::detach(controller.hangup(shortcut.call.id));
      break;
    case ShellShortcut::Kind::toggleMute:
      platform::detach(controller.toggleMute(shortcut.call));
      break;
  }
}

}  // namespace tavrin
