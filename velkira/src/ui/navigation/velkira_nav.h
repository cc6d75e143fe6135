#pragma once
// Opening and closing stacked screens from anywhere. Both find their host by
// walking the widget's parents at the moment of the call, since pinning
// moves a widget from one stack to another.
#include <gtkmm/widget.h>

#include <memory>

#include "velkira/src/ui/navigation/velkira_stack_controller.h"
#include "velkira/src/ui/navigation/velkira_stackable.h"
#include "velkira/src/ui/workspace/velkira_workspace_controller.h"

class VelkiraNav {
 public:
  // From a widget outside any stack (the dialer pane, the calls panel): onto
  // the stack of the pane that shows a stack panel while a stack is pinned,
  // else into a side sheet over the shared stack, alone.
  static void open(Gtk::Widget& context, VelkiraStackablePtr stackable);
  // Pops the widget's stack; at its root unpins a split workspace, else
  // closes the side sheet. Always true.
  static bool pop(Gtk::Widget& context);

  // The stack a push from context goes to: the enclosing stack, else the
  // stack of the pane that shows a stack panel in a split workspace; none
  // without either.
  static std::shared_ptr<VelkiraStackController> targetStack(Gtk::Widget& context);
  // The stack of whichever pane shows a stack panel (the fixed pane first).
  static std::shared_ptr<VelkiraStackController> pinnedPanelStack(
      const VelkiraWorkspaceController& workspace);
};
