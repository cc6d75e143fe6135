#include "velkira/src/ui/navigation/velkira_nav.h"

#include "velkira/src/ui/navigation/velkira_side_screen.h"
#include "velkira/src/ui/navigation/velkira_side_sheet.h"
#include "velkira/src/ui/navigation/velkira_stack_scope.h"
#include "velkira/src/ui/workspace/velkira_workspace_scope.h"

std::shared_ptr<VelkiraStackController> VelkiraNav::pinnedPanelStack(
    const VelkiraWorkspaceController& workspace) {
  if (!workspace.isSplit()) return nullptr;
  if (auto s = workspace.fixedScreen()->paneStack()) return s;
  return workspace.dynamicScreen()->paneStack();
}

std::shared_ptr<VelkiraStackController> VelkiraNav::targetStack(Gtk::Widget& context) {
  if (auto s = VelkiraStackScope::of(context)) return s;
  if (auto workspace = VelkiraWorkspaceScope::of(context)) return pinnedPanelStack(*workspace);
  return nullptr;
}

void VelkiraNav::open(Gtk::Widget& context, VelkiraStackablePtr stackable) {
  auto workspace = VelkiraWorkspaceScope::of(context);
  if (workspace && workspace->isStackPinned()) {
    // Onto a stack a pane shows: with the dialer pinned beside a section the
    // section's stack, never the shared stack that no pane shows.
    if (auto target = targetStack(context)) {
      target->push(std::move(stackable));
      return;
    }
  }
  VelkiraSideScreen::show(context, std::move(stackable), workspace);
}

bool VelkiraNav::pop(Gtk::Widget& context) {
  auto workspace = VelkiraWorkspaceScope::of(context);
  auto stack = targetStack(context);
  if (stack && stack->depth() > 1) return stack->pop();
  if (workspace && workspace->isSplit()) {
    workspace->unpin();
    return true;
  }
  VelkiraSideSheet* sheet = VelkiraSideSheet::of(context);
  if (!sheet) {
    auto sheets = VelkiraSideSheet::openSheets(context);
    if (!sheets.empty()) sheet = sheets.back();
  }
  if (sheet) sheet->close();
  return true;
}
