#include "velkira/src/ui/navigation/velkira_stack_controller.h"

#include "platform/async/main_context.h"
#include "platform/core/debug.h"
#include "velkira/src/ui/theme/velkira_haptic_x.h"

namespace {

std::uint64_t nextKey() {
  static std::uint64_t key = 0;
  return ++key;
}

}  // namespace

VelkiraStackEntry VelkiraStackController::makeEntry(VelkiraStackablePtr stackable,
                                                    const VelkiraStackPush& args) {
  VelkiraStackEntry e;
  e.key = nextKey();
  if (!stackable) return e;
  e.screen = stackable->stackContent();
  e.owner = stackable;
  e.stackable = stackable;
  e.title = args.title ? args.title : std::optional<std::string>(stackable->stackTitle());
  e.subtitle = args.subtitle ? args.subtitle : stackable->stackSubtitle();
  e.actions = args.actions ? args.actions : stackable->stackActions();
  e.overflowBehavior = args.overflowBehavior.value_or(stackable->overflowBehavior());
  return e;
}

VelkiraStackEntry VelkiraStackController::makeWidgetEntry(std::shared_ptr<Gtk::Widget> screen,
                                                          const VelkiraStackPush& args) {
  VelkiraStackEntry e;
  e.key = nextKey();
  e.screen = screen.get();
  e.owner = std::move(screen);
  e.title = args.title;
  e.subtitle = args.subtitle;
  e.actions = args.actions;
  e.overflowBehavior = args.overflowBehavior.value_or(VelkiraOverflowBehavior::none);
  return e;
}

std::shared_ptr<VelkiraStackController> VelkiraStackController::create(VelkiraStackablePtr root,
                                                                       VelkiraStackPush args,
                                                                       bool pinned) {
  auto c = std::make_shared<VelkiraStackController>();
  c->pinned_ = pinned;
  if (root) c->entries_.push_back(makeEntry(std::move(root), args));
  return c;
}

std::shared_ptr<VelkiraStackController> VelkiraStackController::createWithWidget(
    std::shared_ptr<Gtk::Widget> root, VelkiraStackPush args, bool pinned) {
  auto c = std::make_shared<VelkiraStackController>();
  c->pinned_ = pinned;
  if (root) c->entries_.push_back(makeWidgetEntry(std::move(root), args));
  return c;
}

const std::shared_ptr<VelkiraStackController>& VelkiraStackController::shared() {
  static const std::shared_ptr<VelkiraStackController> instance =
      std::make_shared<VelkiraStackController>();
  return instance;
}

void VelkiraStackController::notify() {
  listeners_.notify([](std::exception_ptr) {
    platform::debugPrint("VelkiraStackController: a listener failed");
  });
}

platform::Subscription VelkiraStackController::addListener(std::function<void()> listener) {
  return listeners_.add(std::move(listener));
}

void VelkiraStackController::retire(std::vector<VelkiraStackEntry> entries) {
  if (entries.empty()) return;
  // A screen may be popping itself from its own handler: it goes after this step.
  platform::scheduleMicrotask([entries = std::move(entries)]() mutable { entries.clear(); });
}

void VelkiraStackController::push(VelkiraStackablePtr stackable, VelkiraStackPush args) {
  VelkiraHapticX::trigger(VelkiraHaptic::selection);
  entries_.push_back(makeEntry(std::move(stackable), args));
  notify();
}

void VelkiraStackController::pushWidget(std::shared_ptr<Gtk::Widget> screen,
                                        VelkiraStackPush args) {
  VelkiraHapticX::trigger(VelkiraHaptic::selection);
  entries_.push_back(makeWidgetEntry(std::move(screen), args));
  notify();
}

void VelkiraStackController::pushEntry(VelkiraStackEntry entry) {
  VelkiraHapticX::trigger(VelkiraHaptic::selection);
  entry.key = nextKey();
  if (entry.stackable) entry.overflowBehavior = entry.stackable->overflowBehavior();
  entries_.push_back(std::move(entry));
  notify();
}

bool VelkiraStackController::pop() {
  if (entries_.size() < 2) return false;
  VelkiraHapticX::trigger(VelkiraHaptic::selection);
  std::vector<VelkiraStackEntry> gone;
  gone.push_back(std::move(entries_.back()));
  entries_.pop_back();
  notify();
  retire(std::move(gone));
  return true;
}

void VelkiraStackController::popToRoot() {
  if (entries_.size() < 2) return;
  VelkiraHapticX::trigger(VelkiraHaptic::selection);
  std::vector<VelkiraStackEntry> gone(std::make_move_iterator(entries_.begin() + 1),
                                      std::make_move_iterator(entries_.end()));
  entries_.resize(1);
  notify();
  retire(std::move(gone));
}

void VelkiraStackController::clear() {
  if (entries_.empty()) return;
  std::vector<VelkiraStackEntry> gone = std::move(entries_);
  entries_.clear();
  notify();
  retire(std::move(gone));
}

void VelkiraStackController::clearAndPush(VelkiraStackablePtr stackable) {
  retire(std::exchange(entries_, {}));
  push(std::move(stackable));
}

void VelkiraStackController::updateTop(std::string title, std::optional<std::string> subtitle,
                                       std::optional<VelkiraStackActions> actions) {
  if (entries_.empty()) return;
  VelkiraStackEntry& top = entries_.back();
  top.title = std::move(title);
  if (subtitle) top.subtitle = std::move(subtitle);
  if (actions) top.actions = std::move(actions);
  notify();
}

void VelkiraStackController::updateRootScreen(VelkiraStackablePtr stackable,
                                              VelkiraStackPush args) {
  if (!stackable) return;
  if (entries_.empty()) {
    entries_.push_back(makeEntry(std::move(stackable), args));
    return;
  }
  VelkiraStackEntry& root = entries_.front();
  VelkiraStackEntry next = makeEntry(stackable, args);
  next.key = root.key;
  if (!args.title) next.title = root.title;
  if (!args.subtitle) next.subtitle = root.subtitle;
  if (!args.actions) next.actions = root.actions;
  if (!args.overflowBehavior) next.overflowBehavior = stackable->overflowBehavior();
  std::vector<VelkiraStackEntry> gone;
  gone.push_back(std::exchange(root, std::move(next)));
  notify();
  retire(std::move(gone));
}

void VelkiraStackController::togglePin(bool value) {
  VelkiraHapticX::trigger(VelkiraHaptic::selection);
  pinned_ = value;
  notify();
}
