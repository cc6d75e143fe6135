/*
 * Shows the controller's screens in two slots, in two stages. apply() decides from the controller
 * and the last known size whether to split, which screen goes where and what scope each slot has,
 * then queues a resize; on_size_allocate() turns the split ratio into pixels. Controller
 * notifications, a new controller and a new default screen lead to apply(), and so does a size
 * change that alters the split decision. The handle's callbacks go to the controller and do not
 * touch the layout here. Slots hold borrowed widgets, while shared pointers keep the screens
 * alive.
 */
#include "velkira/src/ui/workspace/velkira_workspace_container.h"

#include "velkira/src/ui/layout/velkira_px.h"

#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>

#include <algorithm>
#include <cmath>

#include "velkira/src/data/velkira_framework_link.h"
#include "velkira/src/ui/layout/velkira_media_query.h"
#include "velkira/src/ui/layout/velkira_screen_context_x.h"
#include "velkira/src/ui/theme/velkira_colors.h"
#include "velkira/src/ui/theme/velkira_theme_css.h"
#include "velkira/src/ui/workspace/velkira_workspace_scope.h"

namespace {

// A screen need not be a widget, so the cast can fail; null then leads apply() to the empty pane,
// as for no screen.
Gtk::Widget* widgetOf(const VelkiraWorkspaceScreenPtr& screen) {
  return screen ? dynamic_cast<Gtk::Widget*>(screen.get()) : nullptr;
}

std::optional<VelkiraWorkspaceConfig> workspaceConfig() {
  // An uninitialised framework or a failing read counts as no configuration, and the callers go on
  // with their defaults.
  if (!VelkiraFrameworkLink::isInitialized()) return std::nullopt;
  try {
    return VelkiraFrameworkLink::config().ui().workspace;
  } catch (...) {
    return std::nullopt;
  }
}

using velkira_ui::px;

}  // namespace

VelkiraWorkspaceContainer::VelkiraWorkspaceContainer(
    std::shared_ptr<VelkiraWorkspaceController> controller, VelkiraWorkspaceScreenPtr child)
    : controller_(std::move(controller)), child_(std::move(child)) {
  // Without a window of its own the container places its children in the parent window's
  // coordinates, which is why on_size_allocate adds the allocation's x and y.
  set_has_window(false);
  set_redraw_on_allocate(false);
  get_style_context()->add_class("velkira-workspace");
  // The three parts are parented directly, since on_add ignores what it is given. GTK finds them
  // through forall_vfunc, and the destructor has to unparent them by hand.
  first_.set_parent(*this);
  handle_.set_parent(*this);
  second_.set_parent(*this);
  first_.show();
  // The second pane and the handle show only while split (apply decides); a
  // show_all over the window must not map them unallocated.
  second_.set_no_show_all(true);
  handle_.set_no_show_all(true);
  for (auto* slot : {&first_, &second_}) {
    slot->onActivate = [this](VelkiraWorkspacePaneType pane) {
      // With a single pane there is no choice to make, so its activation is not passed on.
      if (controller_ && split_) controller_->setActivePane(pane);
    };
  }
  handle_.onDrag = [this](double d) {
    if (controller_) {
      // The conversion from pixels to a ratio uses the geometry of the last split allocation, so a
      // drag is measured against the layout on screen.
      controller_->adjustSplitRatio(
          VelkiraWorkspaceLayout::dragDelta(d, geometry_.available, geometry_.fixedFirst));
    }
  };
  handle_.onDragEnd = [this] {
    if (controller_) controller_->snapCurrentSplitRatio();
  };
  handle_.onReset = [this] {
    if (controller_) controller_->resetSplitRatio();
  };
  handle_.onStep = [this](double s) {
    if (controller_) controller_->adjustSplitRatio(s, true);
  };

  // A configured background stands over the theme's.
  if (auto config = workspaceConfig(); config && config->backgroundColor) {
    auto css = Gtk::CssProvider::create();
    css->load_from_data(
        ".velkira-workspace { background-color: " +
        VelkiraThemeCss::color(VelkiraColors::parseHexColor(*config->backgroundColor)) + "; }");
    // A provider added to this style context applies to this widget alone, not to the screens
    // inside. It is read once, at construction.
    get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  }
  if (controller_) {
    VelkiraWorkspaceScope::provide(*this, controller_);
    // The screen is attached before subscribe(), so no layout notification reaches this container
    // until it is set up; the apply() below does the first layout.
    if (child_) controller_->attachScreensSilently(child_);
  }
  subscribe();
  apply();
}

VelkiraWorkspaceContainer::~VelkiraWorkspaceContainer() {
  // The listener and the idle callback both capture this, so they are stopped before the widgets
  // are taken apart.
  subscription_.cancel();
  pendingApply_.disconnect();
  // The screens are owned elsewhere: they leave the panes, not die with them.
  for (auto* slot : {&first_, &second_}) {
    if (slot->get_child()) slot->remove();
  }
  first_.unparent();
  handle_.unparent();
  second_.unparent();
}

void VelkiraWorkspaceContainer::subscribe() {
  // The old subscription goes first, so a replaced controller can no longer call apply(). Without
  // a controller, apply() shows the default screen in one pane.
  subscription_.cancel();
  if (!controller_) return;
  subscription_ = controller_->addLayoutListener([this] { apply(); });
}

void VelkiraWorkspaceContainer::setController(
    std::shared_ptr<VelkiraWorkspaceController> controller) {
  if (controller == controller_) return;
  controller_ = std::move(controller);
  if (controller_) {
    VelkiraWorkspaceScope::provide(*this, controller_);
    if (child_) controller_->attachScreensSilently(child_);
  }
  subscribe();
  apply();
}

void VelkiraWorkspaceContainer::setChild(VelkiraWorkspaceScreenPtr child) {
  if (child == child_) return;
  VelkiraWorkspaceScreenPtr old = std::exchange(child_, std::move(child));
  // The old default is compared with the dynamic screen, so a different screen opened in the
  // meantime stays where it is.
  if (controller_ && (!controller_->dynamicScreen() || controller_->dynamicScreen() == old)) {
    controller_->updateScreensSilently(child_, std::nullopt);
  }
  apply();
}

double VelkiraWorkspaceContainer::paneGap() const {
  return VelkiraScreenContextX::deviceConfig(VelkiraMediaQuery::of(*this)).paneGap;
}

double VelkiraWorkspaceContainer::allowPinning() const {
  return VelkiraScreenContextX::allowPinning(VelkiraMediaQuery::of(*this));
}

void VelkiraWorkspaceContainer::place(VelkiraWorkspacePaneSlot& slot, Gtk::Widget* content) {
  // Content already in place is left alone, so a repeated apply() does not unmap and remap it.
  if (slot.get_child() == content) return;
  if (slot.get_child()) slot.remove();
  if (!content) return;
  // A GTK widget has one parent at a time, so a screen coming from elsewhere must leave its old
  // container before it is added.
  if (Gtk::Container* parent = content->get_parent()) parent->remove(*content);
  slot.add(*content);
  content->show();
}

void VelkiraWorkspaceContainer::apply() {
  // Moving widgets can lead back here through a notification; the nested call is dropped while the
  // slots are half filled.
  if (applying_) return;
  applying_ = true;
  const VelkiraWorkspaceController* c = controller_.get();
  VelkiraWorkspaceScreenPtr fixed = c ? c->fixedScreen() : nullptr;
  VelkiraWorkspaceScreenPtr dynamic = c && c->dynamicScreen() ? c->dynamicScreen() : child_;
  // The size recorded by on_size_allocate is preferred; the -1 marks that there has been no
  // allocation yet.
  const double w = lastWidth_ >= 0 ? lastWidth_ : get_allocated_width();
  const double h = lastHeight_ >= 0 ? lastHeight_ : get_allocated_height();
  // The controller's wish to split is not enough: the box size and the pinning permission take
  // part too, so a split can be held back and return later.
  split_ = c && VelkiraWorkspaceLayout::showsSplit(w, h, allowPinning(), c->isSplit());

  VelkiraWorkspaceScreenPtr a;
  VelkiraWorkspaceScreenPtr b;
  VelkiraWorkspacePaneScope sa;
  VelkiraWorkspacePaneScope sb;
  if (split_) {
    axis_ = VelkiraWorkspaceController::resolveSplitAxis(
        VelkiraScreenContextX::deviceProfile(VelkiraMediaQuery::of(*this)));
    handle_.setAxis(axis_);
    const bool fixedFirst = VelkiraWorkspaceLayout::fixedFirst(c->fixedPosition());
    a = fixedFirst ? fixed : dynamic;
    b = fixedFirst ? dynamic : fixed;
    auto scopeFor = [c](bool isFixed) {
      VelkiraWorkspacePaneScope s;
      s.paneType =
          isFixed ? VelkiraWorkspacePaneType::fixedPane : VelkiraWorkspacePaneType::dynamicPane;
      s.isFixed = isFixed;
      s.isActive = c->activePane() == s.paneType;
      return s;
    };
    // The slots get opposite values, so exactly one of them is the fixed pane, whichever comes
    // first.
    sa = scopeFor(fixedFirst);
    sb = scopeFor(!fixedFirst);
  } else {
    // A single pane prefers the fixed screen; the dynamic one is shown when nothing is fixed.
    a = fixed ? fixed : dynamic;
    sa.paneType =
        fixed ? VelkiraWorkspacePaneType::fixedPane : VelkiraWorkspacePaneType::dynamicPane;
    sa.isFixed = fixed != nullptr;
    sa.isActive = true;
  }
  Gtk::Widget* wa = widgetOf(a);
  Gtk::Widget* wb = split_ ? widgetOf(b) : nullptr;
  if (!wa) wa = &empty_;
  // There is one empty pane widget and it cannot sit in both slots, so when both screens are
  // absent the second slot stays without content.
  if (split_ && !wb) wb = wa == &empty_ ? nullptr : &empty_;
  // Out of both places first, so a screen may move from one pane to the other.
  if (first_.get_child() && first_.get_child() != wa) first_.remove();
  if (second_.get_child() && second_.get_child() != wb) second_.remove();
  // The scopes are set before the content goes in, so a screen enters a slot that already
  // describes its new place.
  first_.setScope(sa);
  second_.setScope(sb);
  place(first_, wa);
  place(second_, wb);
  second_.set_visible(split_);
  handle_.set_visible(split_);

  if (split_) {
    auto cfg = workspaceConfig();
    double gap = paneGap();
    double hit = VelkiraWorkspaceLayout::hitExtent(
        gap, cfg ? std::optional<double>(cfg->resizeHandleWidth) : std::nullopt);
    handle_.setHitExtent(hit);
    handle_.setGripThickness(VelkiraWorkspaceLayout::gripThickness(hit));
  }
  // The previous screens are let go only now, after their widgets have left the slots.
  shownFirst_ = a;
  shownSecond_ = split_ ? b : nullptr;
  // Needed even when no widget moved: a changed ratio takes effect in the next allocation.
  queue_resize();
  // Cleared before the screens are told, so one that changes the controller in response can start
  // a new apply().
  applying_ = false;
  // The panes show their place (pinned, active, split) after it is settled.
  if (shownFirst_) shownFirst_->workspaceScopeChanged();
  if (shownSecond_) shownSecond_->workspaceScopeChanged();
}

Gtk::Widget* VelkiraWorkspaceContainer::paneContent(VelkiraWorkspacePaneType pane) const {
  for (const auto* slot : {&first_, &second_}) {
    // The visibility test matters because the hidden second slot still has a scope whose type
    // could match.
    if (slot->get_visible() && slot->get_child() && slot->scope().paneType == pane) {
      return const_cast<Gtk::Widget*>(slot->get_child());
    }
  }
  return nullptr;
}

VelkiraWorkspacePaneSlot* VelkiraWorkspaceContainer::paneSlot(VelkiraWorkspacePaneType pane) {
  for (auto* slot : {&first_, &second_}) {
    if (slot->get_visible() && slot->scope().paneType == pane) return slot;
  }
  return nullptr;
}

void VelkiraWorkspaceContainer::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  for (Gtk::Widget* w : {static_cast<Gtk::Widget*>(&first_), static_cast<Gtk::Widget*>(&handle_),
                         static_cast<Gtk::Widget*>(&second_)}) {
    // A part that is not parented yet, or already unparented during destruction, is skipped.
    if (w->get_parent() == this) callback(w->gobj(), data);
  }
}

void VelkiraWorkspaceContainer::on_add(Gtk::Widget*) {
  // The panes are the container's own; screens go in through the controller.
}

void VelkiraWorkspaceContainer::on_remove(Gtk::Widget* child) {
  if (child) child->unparent();
}

GType VelkiraWorkspaceContainer::child_type_vfunc() const {
  // Tells GTK that the container accepts no further children.
  return G_TYPE_NONE;
}

Gtk::SizeRequestMode VelkiraWorkspaceContainer::get_request_mode_vfunc() const {
  // Width and height are requested independently, so neither is computed for a given value of the
  // other.
  return Gtk::SIZE_REQUEST_CONSTANT_SIZE;
}

void VelkiraWorkspaceContainer::get_preferred_width_vfunc(int& minimum, int& natural) const {
  int pad = px(2 * padding_);
  int m1 = 0, n1 = 0, m2 = 0, n2 = 0, mh = 0, nh = 0;
  first_.get_preferred_width(m1, n1);
  if (split_) {
    second_.get_preferred_width(m2, n2);
    handle_.get_preferred_width(mh, nh);
  }
  if (split_ && axis_ == VelkiraSplitAxis::horizontal) {
    // A minimum of 0 lets the window shrink below what the screens ask for. Along the split the
    // natural widths add up: 300 + 500 with a handle of 8 and 12 of padding is 820. Otherwise the
    // wider one counts: 500 + 12 = 512.
    minimum = 0;
    natural = n1 + n2 + nh + pad;
  } else {
    minimum = 0;
    natural = std::max(n1, n2) + pad;
  }
}

void VelkiraWorkspaceContainer::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int pad = px(2 * padding_);
  int m1 = 0, n1 = 0, m2 = 0, n2 = 0, mh = 0, nh = 0;
  first_.get_preferred_height(m1, n1);
  if (split_) {
    second_.get_preferred_height(m2, n2);
    handle_.get_preferred_height(mh, nh);
  }
  minimum = 0;
  natural = (split_ && axis_ == VelkiraSplitAxis::vertical ? n1 + n2 + nh : std::max(n1, n2)) + pad;
}

void VelkiraWorkspaceContainer::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  const int w = allocation.get_width();
  const int h = allocation.get_height();
  if (w != lastWidth_ || h != lastHeight_) {
    lastWidth_ = w;
    lastHeight_ = h;
    bool wouldSplit = controller_ && VelkiraWorkspaceLayout::showsSplit(w, h, allowPinning(),
                                                                        controller_->isSplit());
    // A differing decision is only noted here; the rest of this pass still lays out the current
    // split_.
    if (wouldSplit != split_) {
      // Panes move after this layout, not in the middle of it.
      pendingApply_.disconnect();
      // One call at most is pending, and returning false makes it run once. High idle priority
      // comes before GTK's own resize and redraw work, so the new arrangement is ready for the
      // next frame.
      pendingApply_ = Glib::signal_idle().connect(
          [this] {
            apply();
            return false;
          },
          Glib::PRIORITY_HIGH_IDLE);
    }
  }
  // Kept as a member because the size requests add the same padding; a negative gap counts as 0.
  padding_ = std::max(0.0, paneGap());
  const int pad = px(padding_);
  const int x0 = allocation.get_x() + pad;
  const int y0 = allocation.get_y() + pad;
  // A box smaller than its padding would give a negative size, which GTK does not accept.
  const int iw = std::max(0, w - 2 * pad);
  const int ih = std::max(0, h - 2 * pad);
  if (!split_ || !controller_) {
    Gtk::Allocation a(x0, y0, iw, ih);
    first_.size_allocate(a);
    return;
  }
  const bool horizontal = axis_ == VelkiraSplitAxis::horizontal;
  geometry_ = VelkiraWorkspaceLayout::split(
      horizontal ? w : h, padding_, controller_->splitRatio(),
      VelkiraWorkspaceLayout::fixedFirst(controller_->fixedPosition()), handle_.hitExtent());
  const int l1 = px(geometry_.firstLength);
  const int lh = px(geometry_.handleExtent);
  // The second pane takes what is left instead of its own rounded length, so no gap or overlap can
  // come from rounding. With 801 inside, a first pane of 397 and a handle of 8, it gets 396.
  const int l2 = std::max(0, (horizontal ? iw : ih) - l1 - lh);
  if (horizontal) {
    Gtk::Allocation a1(x0, y0, l1, ih), ah(x0 + l1, y0, lh, ih), a2(x0 + l1 + lh, y0, l2, ih);
    first_.size_allocate(a1);
    handle_.size_allocate(ah);
    second_.size_allocate(a2);
  } else {
    Gtk::Allocation a1(x0, y0, iw, l1), ah(x0, y0 + l1, iw, lh), a2(x0, y0 + l1 + lh, iw, l2);
    first_.size_allocate(a1);
    handle_.size_allocate(ah);
    second_.size_allocate(a2);
  }
}

bool VelkiraWorkspaceContainer::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // A plain container does not paint its CSS background, so it is drawn here, before the panes
  // that lie over it. The context's origin is the widget's own corner, hence 0, 0.
  get_style_context()->render_background(cr, 0, 0, get_allocated_width(), get_allocated_height());
  return Gtk::Container::on_draw(cr);
}
