#pragma once
// The panel of one main section (lines, contacts, history, settings): the
// section's own stack, rooted in the section screen, shown as a workspace
// stack panel so the section can be pinned, closed from a split workspace
// and navigated in depth. At the root its header shows the section's icon;
// deeper, the back control. Its close control shows only while the
// workspace is split. Give each section its own key so two panels of one
// section count as the same screen.
#include <memory>
#include <string>

#include "velkira/src/ui/workspace/velkira_workspace_stack_panel.h"

class SectionStackPanel : public VelkiraWorkspaceStackPanel {
 public:
  SectionStackPanel(std::shared_ptr<VelkiraStackController> stack, VelkiraIcon icon,
                    std::optional<std::string> key = std::nullopt);
  ~SectionStackPanel() override;

  // A new stack whose one root entry is screen with title (no subtitle, no
  // actions, fit none).
  static std::shared_ptr<VelkiraStackController> stackFor(std::shared_ptr<Gtk::Widget> screen,
                                                          const std::string& title);

 protected:
  void refresh() override;

 private:
  VelkiraIcon icon_;
  platform::Subscription subscription_;
};
