#pragma once
// A titled pane showing a stack of screens (a section's, or one pinned from
// a side sheet) in the workspace: a stack screen in a rounded card. Its pin
// toggle pins or unpins it; unpinning a panel that a side sheet made reopens
// its whole stack as a side sheet.
#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>

#include "velkira/src/ui/layout/velkira_media_watch.h"
#include "velkira/src/ui/navigation/velkira_stack_controller.h"
#include "velkira/src/ui/navigation/velkira_stack_screen.h"
#include "velkira/src/ui/widgets/velkira_icons.h"
#include "velkira/src/ui/workspace/velkira_workspace_screen.h"

struct VelkiraWorkspaceStackPanelOptions {
  // Pushed when the stack is empty.
  std::shared_ptr<Gtk::Widget> rootScreen;
  std::function<void(bool)> onTogglePin;
  std::function<void()> onClose;
  std::optional<VelkiraIcon> icon;
  std::optional<bool> showClose;
  std::optional<std::string> key;
};

class VelkiraWorkspaceStackPanel : public Gtk::Box, public VelkiraWorkspaceScreen {
 public:
  VelkiraWorkspaceStackPanel(std::shared_ptr<VelkiraStackController> controller,
                             VelkiraWorkspaceStackPanelOptions options = {});
  ~VelkiraWorkspaceStackPanel() override;

  const std::shared_ptr<VelkiraStackController>& stack() const { return controller_; }
  VelkiraStackScreen& stackScreen() { return screen_; }
  void setIcon(std::optional<VelkiraIcon> icon);
  void setShowClose(std::optional<bool> showClose);

  bool isStackScreen() const override { return true; }
  std::shared_ptr<VelkiraStackController> paneStack() const override { return controller_; }
  std::optional<std::string> workspaceKey() const override { return options_.key; }
  const void* workspaceIdentity() const override { return controller_.get(); }
  void workspaceScopeChanged() override;

 protected:
  // Keeps the card's outline and the stack screen's header in step.
  virtual void refresh();
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;

 private:
  void closeAction();
  void pinAction(bool value);
  std::shared_ptr<VelkiraStackController> controller_;
  VelkiraWorkspaceStackPanelOptions options_;
  VelkiraStackScreen screen_;
  // The outline of a large desktop follows the window.
  VelkiraMediaWatch media_{*this, [this] { refresh(); }};
};
