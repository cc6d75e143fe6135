#pragma once
// What the workspace's ui tests build on: a feature screen with a text
// field, the dialer's stand-in that reports its scale, a section panel, the
// dialer pane, and the workspace as the shell's body in the navigation
// shell's frame.
#include <gtkmm.h>

#include "platform/async/main_context.h"
#include "platform/state/container.h"
#include "tests/support/ui/sample_frame.h"
#include "tests/support/ui/ui_window.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/navigation/section_stack_panel.h"
#include "velkira/src/ui/workspace/velkira_workspace_container.h"
#include "velkira/src/ui/workspace/velkira_workspace_pane.h"

namespace workspace_scene {

using namespace testing_support;
using Pane = VelkiraWorkspacePaneType;

// A feature screen: a title, a text field and a line of text.
class FormScreen : public Gtk::Box, public VelkiraStackable {
 public:
  explicit FormScreen(std::string title) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), title_(title) {
    set_margin_start(16);
    set_margin_end(16);
    set_margin_top(16);
    label_.set_text(title_);
    label_.set_xalign(0);
    label_.get_style_context()->add_class("velkira-text-title-medium");
    entry_.set_placeholder_text("Nombre");
    VelkiraAccessible::setName(entry_, "Nombre");
    pack_start(label_, false, false);
    pack_start(entry_, false, false);
    show_all();
  }
  std::string stackTitle() const override { return title_; }
  Gtk::Widget* stackContent() override { return this; }
  Gtk::Entry& entry() { return entry_; }

 private:
  std::string title_;
  Gtk::Label label_;
  Gtk::Entry entry_;
};

// The dialer's stand-in: a fixed design that reports the factor it is drawn at.
class DesignScreen : public Gtk::Box, public VelkiraScalable {
 public:
  DesignScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    label_.set_text("Teclado");
    pack_start(label_, false, false);
    show_all();
  }
  void setContentScale(double factor) override { scale = factor; }
  double scale = 0;

 private:
  Gtk::Label label_;
};

inline std::shared_ptr<SectionStackPanel> sectionPanel(const std::string& title,
                                                       const std::string& key) {
  auto root = std::make_shared<FormScreen>(title);
  return std::make_shared<SectionStackPanel>(SectionStackPanel::stackFor(root, title),
                                             VelkiraIcon{0xE0B0}, key);
}

inline std::shared_ptr<VelkiraWorkspacePane> dialerPane() {
  VelkiraWorkspacePaneOptions o;
  o.title = "Teclado";
  o.icon = VelkiraIcon{0xE0BC};
  o.overflowBehavior = VelkiraOverflowBehavior::scaleToFit;
  o.designSize = VelkiraDesignSize{360, 680};
  o.key = "dialer";
  return std::make_shared<VelkiraWorkspacePane>(std::make_shared<DesignScreen>(), o);
}

// The workspace as the shell's body, in the frame of the navigation shell.
struct Scene {
  Scene(int w, int h, std::optional<VelkiraDeviceProfile> profile = std::nullopt)
      : window(w, h, profile), frame(container) {
    for (Gtk::Widget* c : frame.body().get_children()) frame.body().remove(*c);
    lines = sectionPanel("Líneas", "lines");
    workspace_ = std::make_unique<VelkiraWorkspaceContainer>(controller, lines);
    workspace_->set_hexpand(true);
    workspace_->set_vexpand(true);
    frame.body().pack_start(*workspace_, true, true);
    window.show(frame.shell());
  }
  ~Scene() {
    workspace_.reset();
    platform::drainMicrotasks();
  }
  VelkiraWorkspaceContainer& workspace() { return *workspace_; }
  Gtk::Widget& widgetOf(Pane pane) { return *workspace_->paneContent(pane); }
  void settle() { window.settle(); }

  platform::state::Container container;
  UiWindow window;
  SampleFrame frame;
  std::shared_ptr<VelkiraWorkspaceController> controller =
      std::make_shared<VelkiraWorkspaceController>();
  std::shared_ptr<SectionStackPanel> lines;
  std::unique_ptr<VelkiraWorkspaceContainer> workspace_;
};

}  // namespace workspace_scene
