#include "velkira/src/ui/navigation/velkira_side_sheet.h"

#include <glibmm/main.h>

#include <cmath>

#include "platform/async/main_context.h"
#include "platform/core/debug.h"
#include "velkira/src/ui/layout/velkira_device_profile_manager.h"
#include "velkira/src/ui/layout/velkira_media_query.h"
#include "velkira/src/ui/layout/velkira_screen_context_x.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_layer_host.h"
#include "velkira/src/ui/workspace/velkira_workspace_scope.h"
#include "velkira/src/ui/workspace/velkira_workspace_stack_panel.h"

namespace {

constexpr double kHandleGrip = 4;
constexpr double kHandleExtent = 32;
constexpr int kShadowRoom = 16;

}  // namespace

VelkiraSideSheet* VelkiraSideSheet::open(Gtk::Widget& context,
                                         std::shared_ptr<VelkiraStackController> stack,
                                         std::shared_ptr<VelkiraWorkspaceController> workspace,
                                         std::function<void()> onClosed) {
  VelkiraLayerHost* host = VelkiraLayerHost::of(context);
  if (!host) {
    platform::debugPrint("VelkiraSideSheet: the widget stands in no window's layer host");
    if (onClosed) onClosed();
    return nullptr;
  }
  if (!workspace) workspace = VelkiraWorkspaceScope::of(context);
  auto* sheet = Gtk::manage(
      new VelkiraSideSheet(std::move(stack), std::move(workspace), std::move(onClosed)));
  sheet->opener_ = VelkiraFocusReturn::ofWindow(*host);
  VelkiraLayerHost::holdKeyboard(*sheet);
  host->add_overlay(*sheet);
  // Toasts stay above every sheet.
  host->reorder_overlay(host->toastView(), -1);
  sheet->show();
  sheet->screen_->refresh();
  sheet->revealer_.set_reveal_child(true);
  return sheet;
}

VelkiraSideSheet::VelkiraSideSheet(std::shared_ptr<VelkiraStackController> stack,
                                   std::shared_ptr<VelkiraWorkspaceController> workspace,
                                   std::function<void()> onClosed)
    : stack_(std::move(stack)),
      workspace_(std::move(workspace)),
      onClosed_(std::move(onClosed)),
      row_(Gtk::ORIENTATION_HORIZONTAL, 0),
      surface_(Gtk::ORIENTATION_HORIZONTAL, 0),
      handle_(VelkiraSplitAxis::horizontal, kHandleGrip, kHandleExtent) {
  get_style_context()->add_class("velkira-side-sheet-barrier");
  set_visible_window(true);
  set_above_child(false);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  VelkiraAccessible::setName(*this, kBarrierName);
  if (workspace_) VelkiraWorkspaceScope::provide(*this, workspace_);

  surface_.get_style_context()->add_class("velkira-side-sheet");
  revealer_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_LEFT);
  revealer_.set_transition_duration(kTransitionMs);
  revealer_.set_reveal_child(false);
  revealer_.set_halign(Gtk::ALIGN_END);
  revealer_.set_hexpand(true);
  revealer_.add(surface_);
  row_.set_hexpand(true);
  row_.set_halign(Gtk::ALIGN_FILL);
  row_.pack_start(revealer_, true, true);
  set_halign(Gtk::ALIGN_FILL);
  set_valign(Gtk::ALIGN_FILL);
  add(row_);

  handle_.onDrag = [this](double d) {
    dragged_ = VelkiraSideSheetGeometry::drag(sheetWindow(), dragged_, d);
    relayout();
  };
  surface_.pack_start(handle_, false, false);
  VelkiraStackScreenOptions options;
  screen_ = std::make_unique<VelkiraStackScreen>(stack_, options);
  screen_->set_hexpand(true);
  surface_.pack_start(*screen_, true, true);
  row_.show_all();
  profileSubscription_ = VelkiraDeviceProfileManager::shared().addListener([this] { relayout(); });
  if (workspace_) {
    workspaceSubscription_ = workspace_->addListener([this] {
      if (!closed_) screen_->refresh();
    });
  }
}

VelkiraSideSheet::~VelkiraSideSheet() {
  profileSubscription_.cancel();
  workspaceSubscription_.cancel();
  if (screen_) {
    screen_->releaseEntries();
    surface_.remove(*screen_);
  }
}

VelkiraSideSheet* VelkiraSideSheet::of(const Gtk::Widget& widget) {
  for (const Gtk::Widget* w = &widget; w; w = w->get_parent()) {
    if (auto* s = dynamic_cast<const VelkiraSideSheet*>(w)) return const_cast<VelkiraSideSheet*>(s);
  }
  return nullptr;
}

std::vector<VelkiraSideSheet*> VelkiraSideSheet::openSheets(Gtk::Widget& context) {
  std::vector<VelkiraSideSheet*> out;
  VelkiraLayerHost* host = VelkiraLayerHost::of(context);
  if (!host) return out;
  for (Gtk::Widget* child : host->get_children()) {
    if (auto* s = dynamic_cast<VelkiraSideSheet*>(child); s && !s->closed()) out.push_back(s);
  }
  return out;
}

VelkiraSideSheetWindow VelkiraSideSheet::sheetWindow() const {
  VelkiraScreenMetrics m = VelkiraMediaQuery::of(*this);
  VelkiraSideSheetWindow w;
  w.width = m.width;
  w.isCompact = VelkiraScreenContextX::isCompact(m);
  w.allowPinning = VelkiraScreenContextX::allowPinning(m);
  w.isTabletPortrait = VelkiraScreenContextX::isTabletPortrait(m);
  w.isDesktopPortrait = VelkiraScreenContextX::isDesktopPortrait(m);
  return w;
}

void VelkiraSideSheet::relayout() {
  if (closed_) return;
  const bool wasFull = geometry_.fullWidth;
  geometry_ = VelkiraSideSheetGeometry::decide(sheetWindow(), dragged_);
  surface_.set_size_request(static_cast<int>(std::lround(geometry_.width)), -1);
  handle_.set_visible(!geometry_.fullWidth);
  // Room inside the slide for the sheet's shadow over the barrier.
  surface_.set_margin_start(geometry_.fullWidth ? 0 : kShadowRoom);
  auto ctx = surface_.get_style_context();
  if (geometry_.fullWidth) {
    ctx->add_class("full-width");
  } else {
    ctx->remove_class("full-width");
  }
  auto own = get_style_context();
  if (geometry_.fullWidth) {
    own->add_class("full-width");
  } else {
    own->remove_class("full-width");
  }
  if (wasFull != geometry_.fullWidth || lastWidth_ < 0) screen_->refresh();
}

void VelkiraSideSheet::on_size_allocate(Gtk::Allocation& allocation) {
  if (allocation.get_width() != lastWidth_) {
    lastWidth_ = allocation.get_width();
    relayout();
  }
  Gtk::EventBox::on_size_allocate(allocation);
}

bool VelkiraSideSheet::onBarrier(double x) const {
  if (geometry_.fullWidth) return false;
  int sx = 0, sy = 0;
  const_cast<Gtk::Box&>(surface_).translate_coordinates(const_cast<VelkiraSideSheet&>(*this), 0, 0,
                                                        sx, sy);
  return x < sx;
}

bool VelkiraSideSheet::on_button_press_event(GdkEventButton* event) {
  pressedOnBarrier_ =
      event->button == 1 && event->window == get_window()->gobj() && onBarrier(event->x);
  return true;
}

bool VelkiraSideSheet::on_button_release_event(GdkEventButton* event) {
  bool tap = pressedOnBarrier_ && event->button == 1 && event->window == get_window()->gobj() &&
             onBarrier(event->x);
  pressedOnBarrier_ = false;
  if (tap) close();
  return true;
}

void VelkiraSideSheet::close() {
  if (closed_) return;
  closed_ = true;
  profileSubscription_.cancel();
  workspaceSubscription_.cancel();
  hide();
  // The sheet may close from its own button: it goes after this step.
  reference();
  auto* host = dynamic_cast<VelkiraLayerHost*>(get_parent());
  if (auto* parent = dynamic_cast<Gtk::Container*>(get_parent())) parent->remove(*this);
  platform::scheduleMicrotask([this] { unreference(); });
  // Back to the control that opened the sheet, unless something else is in
  // front of it now.
  VelkiraFocusReturn opener = std::move(opener_);
  Gtk::Widget* holder = host ? host->keyboardHolder() : nullptr;
  if (opener.widget() && (!holder || VelkiraLayerHost::standsIn(opener.widget(), *holder))) {
    opener.restore();
  } else if (holder) {
    host->focusInto(*holder);
  }
  if (auto fn = std::move(onClosed_)) fn();
}

void VelkiraSideSheet::pin() {
  if (closed_ || geometry_.fullWidth) return;
  std::shared_ptr<VelkiraWorkspaceController> workspace = workspace_;
  std::shared_ptr<VelkiraStackController> stack = stack_;
  std::vector<VelkiraStackEntry> entries = stack->stack();
  // The widgets leave this sheet before they go into the pane.
  screen_->releaseEntries();
  close();
  // A stack with no screen would pin an empty pane: nothing goes in.
  if (!workspace || entries.empty()) return;
  std::shared_ptr<VelkiraStackController> pinned;
  if (stack != VelkiraStackController::shared()) {
    pinned = stack;
  } else {
    pinned = std::make_shared<VelkiraStackController>();
    for (VelkiraStackEntry& e : entries) pinned->pushEntry(std::move(e));
    stack->clear();
  }
  pinned->setPinnedSilently(true);
  workspace->pinScreen(std::make_shared<VelkiraWorkspaceStackPanel>(pinned));
}
