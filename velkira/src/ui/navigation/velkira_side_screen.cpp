#include "velkira/src/ui/navigation/velkira_side_screen.h"

#include <glibmm/main.h>

#include "platform/async/main_context.h"
#include "velkira/src/ui/navigation/velkira_nav.h"
#include "velkira/src/ui/navigation/velkira_navigation_icons.h"
#include "velkira/src/ui/navigation/velkira_side_sheet.h"
#include "velkira/src/ui/navigation/velkira_stack_entry_view.h"
#include "velkira/src/ui/navigation/velkira_stack_scope.h"
#include "velkira/src/ui/workspace/velkira_workspace_scope.h"

VelkiraSideScreen::VelkiraSideScreen(std::string title, Gtk::Widget& body,
                                     std::optional<std::string> subtitle,
                                     std::optional<VelkiraStackActions> actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      title_(std::move(title)),
      body_(body),
      subtitle_(std::move(subtitle)),
      actions_(std::move(actions)) {
  body_.set_vexpand(true);
  pack_start(body_, true, true);
  body_.show();
}

VelkiraSideScreen::~VelkiraSideScreen() {
  alive_.reset();
  if (own_) {
    own_->releaseEntries();
    remove(*own_);
  }
}

void VelkiraSideScreen::setTitle(std::string title, std::optional<std::string> subtitle) {
  title_ = std::move(title);
  subtitle_ = std::move(subtitle);
  place();
}

void VelkiraSideScreen::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  Gtk::Box::on_hierarchy_changed(previousToplevel);
  place();
}

void VelkiraSideScreen::place() {
  VelkiraStackScreen* stack = own_ ? nullptr : VelkiraStackScope::screenOf(*this);
  if (stack || !get_parent()) {
    if (stack) {
      // After the frame: the stack's top may still be changing.
      std::weak_ptr<int> alive = alive_;
      Glib::signal_idle().connect_once([this, alive] {
        if (!alive.expired()) syncTop();
      });
    }
    return;
  }
  if (own_) return;
  // Outside any stack: a stack screen of its own with the body at its root.
  auto root = std::shared_ptr<Gtk::Widget>(std::shared_ptr<Gtk::Widget>{}, &body_);
  VelkiraStackPush args;
  args.title = title_;
  args.subtitle = subtitle_;
  args.actions = actions_;
  auto controller = VelkiraStackController::createWithWidget(root, args);
  VelkiraStackScreenOptions options;
  if (VelkiraSideSheet::of(*this)) options.leadingIcon = VelkiraIcons::close;
  remove(body_);
  own_ = std::make_unique<VelkiraStackScreen>(controller, options);
  pack_start(*own_, true, true);
  own_->show();
}

void VelkiraSideScreen::syncTop() {
  auto controller = VelkiraStackScope::of(*this);
  if (!controller || controller->isEmpty()) return;
  auto place = VelkiraStackScope::entryOf(*this);
  if (place && (!place->isTop || place->depth != static_cast<int>(controller->depth()))) return;
  const VelkiraStackEntry* top = controller->top();
  if (top->title == title_ && top->subtitle == subtitle_ && (top->actions || !actions_)) return;
  controller->updateTop(title_, subtitle_, actions_);
}

void VelkiraSideScreen::show(Gtk::Widget& context, VelkiraStackablePtr stackable,
                             std::shared_ptr<VelkiraWorkspaceController> workspace) {
  if (!workspace) workspace = VelkiraWorkspaceScope::of(context);
  if (workspace && workspace->isStackPinned()) {
    if (auto target = VelkiraNav::pinnedPanelStack(*workspace)) {
      target->push(std::move(stackable));
      return;
    }
  }
  const auto& shared = VelkiraStackController::shared();
  shared->clearAndPush(std::move(stackable));
  std::weak_ptr<VelkiraWorkspaceController> weak = workspace;
  platform::Task<void> closed = pushAdaptive(context, shared, /*preferStack=*/false, workspace);
  closed.onDone([weak, closed] {
    if (closed.isCancelled()) return;  // no sheet opened: the shared stack stays
    auto ws = weak.lock();
    if (!ws || !ws->isSplit()) VelkiraStackController::shared()->clear();
  });
}

platform::Task<void> VelkiraSideScreen::pushAdaptive(
    Gtk::Widget& context, std::shared_ptr<VelkiraStackController> stack, bool preferStack,
    std::shared_ptr<VelkiraWorkspaceController> workspace) {
  platform::Completer<void> done;
  if (preferStack) {
    if (auto above = VelkiraStackScope::of(context)) {
      above->pushWidget(std::make_shared<VelkiraStackScreen>(stack, VelkiraStackScreenOptions{}));
      platform::scheduleMicrotask([done]() mutable { done.complete(); });
      return done.task();
    }
  }
  if (!workspace) workspace = VelkiraWorkspaceScope::of(context);
  VelkiraSideSheet::open(context, std::move(stack), std::move(workspace),
                         [done]() mutable { done.complete(); });
  return done.task();
}
