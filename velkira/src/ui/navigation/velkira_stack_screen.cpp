#include "velkira/src/ui/navigation/velkira_stack_screen.h"

#include "velkira/src/ui/layout/velkira_px.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/gestureswipe.h>
#include <gtkmm/window.h>
#include <pangomm/attrlist.h>

#include <cmath>

#include "velkira/src/data/velkira_framework_link.h"
#include "velkira/src/ui/layout/velkira_media_query.h"
#include "velkira/src/ui/layout/velkira_screen_context_x.h"
#include "velkira/src/ui/navigation/velkira_navigation_icons.h"
#include "velkira/src/ui/navigation/velkira_side_sheet.h"
#include "velkira/src/ui/shell/velkira_adaptive_header_action.h"
#include "velkira/src/ui/theme/velkira_haptic_x.h"
#include "velkira/src/ui/theme/velkira_theme_css.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_key_modifiers.h"
#include "velkira/src/ui/workspace/velkira_pane_header_metrics.h"
#include "velkira/src/ui/workspace/velkira_workspace_scope.h"

namespace {

using velkira_ui::px;

std::optional<double> configuredHeaderHeight() {
  if (!VelkiraFrameworkLink::isInitialized()) return std::nullopt;
  try {
    return VelkiraFrameworkLink::config().ui().workspace.headerHeight;
  } catch (...) {
    return std::nullopt;
  }
}

void setFont(Gtk::Label& label, double size, bool bold) {
  Pango::AttrList attrs;
  auto s = Pango::Attribute::create_attr_size_absolute(px(size * PANGO_SCALE));
  attrs.insert(s);
  if (bold) {
    auto w = Pango::Attribute::create_attr_weight(Pango::WEIGHT_BOLD);
    attrs.insert(w);
  }
  label.set_attributes(attrs);
}

void iconButton(Gtk::Button& b, VelkiraIconView& icon) {
  b.get_style_context()->add_class("velkira-icon-button");
  b.set_relief(Gtk::RELIEF_NONE);
  b.add(icon);
  b.set_valign(Gtk::ALIGN_CENTER);
}

// An action shown in a header: its own widget in an adaptive box.
struct ShownAction : VelkiraAdaptiveHeaderAction {
  ShownAction(std::shared_ptr<Gtk::Widget> w, double extent, double icon)
      : VelkiraAdaptiveHeaderAction(*w, extent, icon), widget(std::move(w)) {}
  ~ShownAction() override {
    if (widget->get_parent()) widget->get_parent()->remove(*widget);
  }
  std::shared_ptr<Gtk::Widget> widget;
};

}  // namespace

VelkiraStackScreen::VelkiraStackScreen(std::shared_ptr<VelkiraStackController> controller,
                                       VelkiraStackScreenOptions options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      controller_(controller ? std::move(controller) : std::make_shared<VelkiraStackController>()),
      options_(std::move(options)),
      header_(Gtk::ORIENTATION_HORIZONTAL, 0),
      texts_(Gtk::ORIENTATION_VERTICAL, 0),
      actions_(Gtk::ORIENTATION_HORIZONTAL, 0),
      pinIcon_(VelkiraNavigationIcons::pinOutlined, 18),
      closeIcon_(VelkiraIcons::close, 18) {
  get_style_context()->add_class("velkira-stack-screen");
  set_can_focus(true);
  header_.get_style_context()->add_class("velkira-pane-header");
  iconButton(leading_, leadingIcon_);
  iconButton(pin_, pinIcon_);
  iconButton(close_, closeIcon_);
  leading_.get_style_context()->add_class("velkira-stack-leading");
  pin_.get_style_context()->add_class("velkira-pane-pin");
  title_.get_style_context()->add_class("velkira-pane-title");
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.set_xalign(0);
  title_.set_single_line_mode(true);
  subtitle_.get_style_context()->add_class("velkira-pane-subtitle");
  subtitle_.set_ellipsize(Pango::ELLIPSIZE_END);
  subtitle_.set_xalign(0);
  subtitle_.set_no_show_all(true);
  texts_.set_valign(Gtk::ALIGN_CENTER);
  texts_.pack_start(title_, false, false);
  texts_.pack_start(subtitle_, false, false);
  header_.pack_start(leading_, false, false);
  leadingMarkIcon_.set_halign(Gtk::ALIGN_CENTER);
  leadingMarkIcon_.set_valign(Gtk::ALIGN_CENTER);
  leadingMark_.pack_start(leadingMarkIcon_, true, true);
  leadingMark_.get_style_context()->add_class("velkira-stack-leading-mark");
  leadingMark_.set_no_show_all(true);
  leadingMarkIcon_.show();
  leading_.set_no_show_all(true);
  leadingIcon_.show();
  header_.pack_start(leadingMark_, false, false);
  header_.pack_start(texts_, true, true);
  header_.pack_start(actions_, false, false);
  header_.pack_start(pin_, false, false);
  header_.pack_start(close_, false, false);
  pin_.set_no_show_all(true);
  close_.set_no_show_all(true);
  VelkiraAccessible::setTooltipAndName(close_, kClosePanelTooltip);
  body_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  body_.set_hhomogeneous(false);
  body_.set_vhomogeneous(false);
  body_.get_style_context()->add_class("velkira-stack-body");
  pack_start(header_, false, false);
  pack_start(body_, true, true);

  leading_.signal_clicked().connect([this] { popAction(); });
  close_.signal_clicked().connect([this] { closeAction(); });
  pin_.signal_clicked().connect([this] {
    bool next = !pinnedState();
    auto stack = controller_;
    std::function<void(bool)> callback = options_.onTogglePin;
    VelkiraSideSheet* sheet = VelkiraSideSheet::of(*this);
    if (!callback && sheet && sheet->canPin()) callback = [sheet](bool) { sheet->pin(); };
    if (callback) callback(next);
    stack->togglePin(next);
  });

  auto swipe = Gtk::GestureSwipe::create(body_);
  swipe->signal_swipe().connect([this](double vx, double vy) {
    if (vx > kSwipeVelocity && std::abs(vx) > std::abs(vy)) popAction();
  });
  swipe_ = swipe;

  if (options_.backgroundColor) {
    auto css = Gtk::CssProvider::create();
    css->load_from_data(".velkira-stack-screen, .velkira-stack-body { background-color: " +
                        VelkiraThemeCss::color(*options_.backgroundColor) + "; }");
    get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    body_.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  }
  header_.show_all();
  pinIcon_.show();
  closeIcon_.show();
  body_.show();

  std::weak_ptr<int> alive = alive_;
  subscription_ = controller_->addListener([this, alive] {
    if (!alive.expired()) refresh();
  });
  refresh();
}

VelkiraStackScreen::~VelkiraStackScreen() {
  subscription_.cancel();
  pendingRefresh_.disconnect();
  alive_.reset();
  for (Gtk::Widget* child : actions_.get_children()) {
    actions_.remove(*child);
    delete child;
  }
  shownActions_.clear();
  releaseEntries();
}

void VelkiraStackScreen::setOptions(VelkiraStackScreenOptions options) {
  options_ = std::move(options);
  refresh();
}

void VelkiraStackScreen::setLeadingIcon(std::optional<VelkiraIcon> icon) {
  options_.leadingIcon = icon;
  refresh();
}

void VelkiraStackScreen::setShowClose(std::optional<bool> showClose) {
  options_.showClose = showClose;
  refresh();
}

bool VelkiraStackScreen::anchored() const {
  auto* top = dynamic_cast<const Gtk::Window*>(get_toplevel());
  return top && top->get_is_toplevel();
}

VelkiraStackEntryView* VelkiraStackScreen::entryView(std::uint64_t key) const {
  auto it = views_.find(key);
  return it == views_.end() ? nullptr : it->second.get();
}

void VelkiraStackScreen::releaseEntries() {
  for (auto& [key, view] : views_) {
    view->release();
    body_.remove(*view);
  }
  views_.clear();
  topKey_.reset();
}

void VelkiraStackScreen::refresh() {
  syncEntries();
  syncHeader();
}

void VelkiraStackScreen::syncEntries() {
  if (!anchored()) {
    // Out of any window the widgets go back to their entries, free to be
    // shown by the same stack somewhere else.
    releaseEntries();
    return;
  }
  const auto& entries = controller_->entries();
  std::optional<std::uint64_t> top =
      entries.empty() ? std::nullopt : std::optional<std::uint64_t>(entries.back().key);
  const auto inEntries = [&entries](std::uint64_t key) {
    for (const VelkiraStackEntry& e : entries) {
      if (e.key == key) return true;
    }
    return false;
  };
  // A screen stacked over the top one: the control of it that has the
  // focus is where the focus goes back when the new one is popped.
  const bool pushed = top && topKey_ && *top != *topKey_ && !views_.count(*top) &&
                      inEntries(*topKey_) && views_.count(*topKey_);
  const bool popped =
      top && topKey_ && *top != *topKey_ && views_.count(*top) && !inEntries(*topKey_);
  if (pushed) {
    VelkiraFocusReturn focus = VelkiraFocusReturn::ofWindow(*this);
    if (focus.widget() &&
        gtk_widget_is_ancestor(focus.widget(), GTK_WIDGET(views_[*topKey_]->gobj()))) {
      openers_[*topKey_] = std::move(focus);
    }
  }
  std::map<std::uint64_t, std::unique_ptr<VelkiraStackEntryView>> next;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const VelkiraStackEntry& e = entries[i];
    auto it = views_.find(e.key);
    if (it != views_.end()) {
      it->second->adopt(e);
      next.emplace(e.key, std::move(it->second));
      views_.erase(it);
    } else {
      auto view = std::make_unique<VelkiraStackEntryView>(e);
      body_.add(*view, std::to_string(e.key));
      view->show();
      next.emplace(e.key, std::move(view));
    }
  }
  for (auto& [key, view] : views_) {
    view->release();
    body_.remove(*view);
  }
  views_ = std::move(next);
  for (auto it = openers_.begin(); it != openers_.end();) {
    it = inEntries(it->first) ? std::next(it) : openers_.erase(it);
  }
  const bool animate = topKey_.has_value() && top != topKey_;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    bool isTop = i + 1 == entries.size();
    views_[entries[i].key]->setPlace(isTop, static_cast<int>(i + 1), animate && isTop);
  }
  if (top) body_.set_visible_child(*views_[*top]);
  topKey_ = top;
  if (popped) {
    auto it = openers_.find(*top);
    if (it != openers_.end()) {
      VelkiraFocusReturn opener = std::move(it->second);
      openers_.erase(it);
      opener.restore();
    }
  }
}

bool VelkiraStackScreen::pinnedState() const {
  if (auto scope = VelkiraWorkspacePaneScopeOf::of(*this)) {
    if (controller_->pinned() != scope->isFixed) controller_->setPinnedSilently(scope->isFixed);
    return scope->isFixed;
  }
  if (VelkiraSideSheet::of(*this)) return false;
  return options_.pinned || controller_->pinned();
}

void VelkiraStackScreen::syncHeader() {
  const VelkiraScreenMetrics metrics = VelkiraMediaQuery::of(*this);
  const VelkiraStackEntry* top = controller_->top();
  const std::size_t depth = controller_->depth();
  const bool canGoBack = depth >= 2;
  std::optional<std::string> title = top && top->title ? top->title : options_.title;
  std::optional<std::string> subtitle = top && top->subtitle ? top->subtitle : options_.subtitle;
  const bool touch =
      VelkiraScreenContextX::isPhone(metrics) || VelkiraScreenContextX::isTablet(metrics);
  auto m = VelkiraPaneHeaderMetrics::stack(configuredHeaderHeight(), subtitle.has_value(), touch);
  headerHeight_ = m.height;
  header_.set_size_request(-1, px(m.height));

  // Leading: the given icon, else back at depth 2 or more, else close.
  const bool showsCloseIcon = !options_.leadingIcon && !canGoBack;
  leadingIcon_.setIcon(options_.leadingIcon ? *options_.leadingIcon
                       : canGoBack          ? VelkiraNavigationIcons::arrowBack
                                            : VelkiraIcons::close);
  leadingIcon_.setSize(m.iconSize);
  leading_.set_size_request(px(m.buttonSize), px(m.buttonSize));
  leading_.set_margin_end(4);
  VelkiraAccessible::setTooltipAndName(leading_, canGoBack ? kBackTooltip : kCloseTooltip);
  // A mark is no control: no button, no tooltip promising a close.
  const bool mark = options_.leadingIsMark && options_.leadingIcon && !canGoBack;
  if (mark) {
    leadingMarkIcon_.setIcon(*options_.leadingIcon);
    leadingMarkIcon_.setSize(m.iconSize);
    leadingMark_.set_size_request(px(m.buttonSize), px(m.buttonSize));
    leadingMark_.set_margin_end(4);
  }
  leading_.set_visible(!mark);
  leadingMark_.set_visible(mark);

  title_.set_text(title.value_or(""));
  setFont(title_, m.titleSize, true);
  if (m.showsSubtitle && subtitle) {
    subtitle_.set_text(*subtitle);
    setFont(subtitle_, m.subtitleSize, false);
    subtitle_.show();
  } else {
    subtitle_.hide();
  }

  // Actions: the top entry's, each in a box of the header's button size.
  std::vector<std::shared_ptr<Gtk::Widget>> wanted;
  if (top && top->actions) wanted = *top->actions;
  if (wanted != shownActions_) {
    for (Gtk::Widget* child : actions_.get_children()) {
      actions_.remove(*child);
      delete child;
    }
    shownActions_ = wanted;
    for (const auto& a : wanted) {
      if (!a) continue;
      if (a->get_parent()) a->get_parent()->remove(*a);
      auto* box = new ShownAction(a, m.buttonSize, m.iconSize);
      actions_.pack_start(*box, false, false);
      box->show_all();
    }
  }
  actions_.set_visible(!shownActions_.empty());

  // Pin.
  const bool pinned = pinnedState();
  VelkiraSideSheet* sheet = VelkiraSideSheet::of(*this);
  const bool hasToggle = static_cast<bool>(options_.onTogglePin) || (sheet && sheet->canPin());
  const bool allow = VelkiraScreenContextX::allowPinning(metrics);
  bool showPin = allow && (options_.showPin ? *options_.showPin : hasToggle ? true : pinned);
  pinIcon_.setIcon(pinned ? VelkiraNavigationIcons::pin : VelkiraNavigationIcons::pinOutlined);
  pinIcon_.setSize(m.iconSize);
  pin_.set_size_request(px(m.buttonSize), px(m.buttonSize));
  auto pinCtx = pin_.get_style_context();
  if (pinned) {
    pinCtx->add_class("pinned");
  } else {
    pinCtx->remove_class("pinned");
  }
  VelkiraAccessible::setTooltipAndName(pin_, pinned ? kUnpinTooltip : kPinTooltip);
  pin_.set_visible(showPin);

  // Close.
  auto workspace = VelkiraWorkspaceScope::of(*this);
  bool showClose = options_.showClose
                       ? *options_.showClose
                       : canGoBack || sheet != nullptr || (workspace && workspace->isSplit());
  if (showsCloseIcon) showClose = false;
  closeIcon_.setSize(m.iconSize);
  close_.set_size_request(px(m.buttonSize), px(m.buttonSize));
  close_.set_visible(showClose);
}

void VelkiraStackScreen::popAction() {
  if (controller_->depth() < 2) {
    closeAction();
    return;
  }
  controller_->pop();
}

void VelkiraStackScreen::closeAction() {
  VelkiraHapticX::trigger(VelkiraHaptic::selection);
  if (options_.onClose) {
    options_.onClose();
    return;
  }
  auto workspace = VelkiraWorkspaceScope::of(*this);
  auto scope = VelkiraWorkspacePaneScopeOf::of(*this);
  if (scope && workspace) {
    workspace->closePane(scope->paneType);
    return;
  }
  if (!workspace || !workspace->isSplit()) {
    if (VelkiraSideSheet* sheet = VelkiraSideSheet::of(*this)) sheet->close();
    return;
  }
  workspace->closeScreen(*this);
}

bool VelkiraStackScreen::canClose() {
  if (options_.onClose) return !options_.canClose || options_.canClose();
  auto workspace = VelkiraWorkspaceScope::of(*this);
  if (workspace && VelkiraWorkspacePaneScopeOf::of(*this)) return true;
  if (!workspace || !workspace->isSplit()) return VelkiraSideSheet::of(*this) != nullptr;
  return true;
}

bool VelkiraStackScreen::on_key_press_event(GdkEventKey* event) {
  const VelkiraKeyModifiers mods = VelkiraKeyModifiers::of(event);
  const bool back = (event->keyval == GDK_KEY_Escape && mods.none()) ||
                    (event->keyval == GDK_KEY_Left && mods.alt && !mods.ctrl && !mods.shift &&
                     !mods.meta);
  // A root with nothing to close does not take the key, nor does a form
  // with unsaved changes take Escape: it goes on to what is around the
  // stack (the hang-up shortcut) and the form keeps what was typed.
  const bool keepsForm = event->keyval == GDK_KEY_Escape && controller_->topHasUnsavedChanges();
  if (back && !keepsForm && (controller_->depth() >= 2 || canClose())) {
    popAction();
    return true;
  }
  return Gtk::Box::on_key_press_event(event);
}

bool VelkiraStackScreen::on_focus(Gtk::DirectionType direction) {
  // The screen can hold the focus itself (so that Escape reaches it when
  // nothing inside is focused), but it is no stop on Tab's way: a container
  // that can take the focus would take it instead of moving it among its
  // controls, and Tab from a form's field would land on the screen. Tab
  // moves through what is inside, as through any box.
  if (!get_can_focus()) return Gtk::Box::on_focus(direction);
  set_can_focus(false);
  const bool moved = Gtk::Box::on_focus(direction);
  set_can_focus(true);
  return moved;
}

void VelkiraStackScreen::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  Gtk::Box::on_hierarchy_changed(previousToplevel);
  // Deferred: the move that changed the hierarchy may not be finished yet.
  std::weak_ptr<int> alive = alive_;
  Glib::signal_idle().connect_once(
      [this, alive] {
        if (!alive.expired()) refresh();
      },
      Glib::PRIORITY_HIGH_IDLE + 10);
  if (anchored()) refresh();
}

void VelkiraStackScreen::on_map() {
  Gtk::Box::on_map();
  if (focusedOnce_) return;
  focusedOnce_ = true;
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  Gtk::Widget* focus = window ? window->get_focus() : nullptr;
  if (!focus || !focus->is_ancestor(*this)) grab_focus();
}

void VelkiraStackScreen::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  // The header's sizes follow the window's profile: measured again after a
  // resize, once this layout is done.
  VelkiraScreenMetrics m = VelkiraMediaQuery::of(*this);
  if (m.width == metricsWidth_ && m.height == metricsHeight_) return;
  metricsWidth_ = m.width;
  metricsHeight_ = m.height;
  pendingRefresh_.disconnect();
  pendingRefresh_ = Glib::signal_idle().connect(
      [this] {
        refresh();
        return false;
      },
      Glib::PRIORITY_HIGH_IDLE);
}
