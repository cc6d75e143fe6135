#pragma once
// A titled pane around one fixed-size feature screen (the dialer): a rounded
// card with a header (icon, title, pin and close buttons) above the content
// fitted by its overflow behaviour (the dialer scales to fit 360 x 680).
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <string>

#include "velkira/src/ui/shell/velkira_side_action_scope.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"
#include "velkira/src/ui/widgets/velkira_icons.h"
#include "velkira/src/ui/workspace/velkira_overflow_container.h"
#include "velkira/src/ui/workspace/velkira_workspace_screen.h"

struct VelkiraWorkspacePaneOptions {
  std::string title;
  VelkiraIcon icon;
  VelkiraOverflowBehavior overflowBehavior = VelkiraOverflowBehavior::none;
  std::optional<VelkiraDesignSize> designSize;
  std::optional<std::string> key;
};

class VelkiraWorkspacePane : public Gtk::Box, public VelkiraWorkspaceScreen {
 public:
  static constexpr const char* kPinTooltip = "Fijar panel en el espacio de trabajo (Cmd+\\)";
  static constexpr const char* kUnpinTooltip = "Desanclar panel (Cmd+\\)";
  static constexpr const char* kCloseTooltip = "Cerrar panel (Esc)";

  VelkiraWorkspacePane(std::shared_ptr<Gtk::Widget> child, VelkiraWorkspacePaneOptions options);
  ~VelkiraWorkspacePane() override;

  std::optional<std::string> workspaceKey() const override { return options_.key; }
  void workspaceScopeChanged() override;
  void refresh();
  bool pinnedState() const;

  Gtk::Label& titleLabel() { return title_; }
  Gtk::Button& pinButton() { return pin_; }
  Gtk::Button& closeButton() { return close_; }
  VelkiraOverflowContainer& fitted() { return *fit_; }
  // Around the fitted content: registers the pane's side actions.
  VelkiraSideActionScope& actionScope() { return *actionScope_; }
  double headerHeight() const { return headerHeight_; }

 protected:
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  std::shared_ptr<Gtk::Widget> child_;
  VelkiraWorkspacePaneOptions options_;
  Gtk::Box header_;
  VelkiraIconView icon_;
  Gtk::Label title_;
  Gtk::Button pin_;
  VelkiraIconView pinIcon_;
  Gtk::Button close_;
  VelkiraIconView closeIcon_;
  std::unique_ptr<VelkiraOverflowContainer> fit_;
  std::unique_ptr<VelkiraSideActionScope> actionScope_;  // after fit_: it goes first
  double headerHeight_ = 0;
  double metricsWidth_ = -1;
  double metricsHeight_ = -1;
  sigc::connection pendingRefresh_;
};
