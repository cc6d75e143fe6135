#pragma once
// What a stackable feature screen shows: its body, and its header texts for
// the stack it stands in. Inside a stack it shows only the body and, after
// the frame, puts its title, subtitle and actions on the stack's top entry
// when they differ (a screen that retitles itself). Outside any stack it
// shows a stack screen of its own with the body at its root; inside a side
// sheet that stack screen closes the sheet.
//
// The side sheets themselves: `show` opens a stackable in a sheet over the
// shared stack (or pushes it onto the pinned stack when one is pinned);
// `pushAdaptive` opens a stack where it fits, in the stack the caller stands
// in or in a sheet of its own.
#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/async/task.h"
#include "velkira/src/ui/navigation/velkira_stack_controller.h"
#include "velkira/src/ui/navigation/velkira_stack_screen.h"
#include "velkira/src/ui/workspace/velkira_workspace_controller.h"

class VelkiraSideScreen : public Gtk::Box {
 public:
  // body: not owned; it becomes this box's child.
  VelkiraSideScreen(std::string title, Gtk::Widget& body,
                    std::optional<std::string> subtitle = std::nullopt,
                    std::optional<VelkiraStackActions> actions = std::nullopt);
  ~VelkiraSideScreen() override;

  void setTitle(std::string title, std::optional<std::string> subtitle = std::nullopt);
  const std::string& title() const { return title_; }

  // Opens stackable: pushed onto the shared stack when a stack is pinned in
  // a split workspace; else it replaces whatever the shared stack held and
  // the shared stack opens as a side sheet, emptied again when the sheet
  // closes unless the workspace is split by then. workspace: none looks it
  // up from context.
  static void show(Gtk::Widget& context, VelkiraStackablePtr stackable,
                   std::shared_ptr<VelkiraWorkspaceController> workspace = nullptr);

  // Shows a stack screen over stack: with preferStack and a stack above
  // context, pushed onto that stack (the task ends on a later turn);
  // otherwise in a side sheet over the window (the task ends when the sheet
  // closes, by any means; it ends in platform::Cancelled when no sheet could
  // open). workspace: none looks it up from context.
  static platform::Task<void> pushAdaptive(
      Gtk::Widget& context, std::shared_ptr<VelkiraStackController> stack, bool preferStack = true,
      std::shared_ptr<VelkiraWorkspaceController> workspace = nullptr);

 protected:
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;

 private:
  void place();
  void syncTop();
  std::string title_;
  Gtk::Widget& body_;
  std::optional<std::string> subtitle_;
  std::optional<VelkiraStackActions> actions_;
  std::unique_ptr<VelkiraStackScreen> own_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
