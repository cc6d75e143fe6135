#pragma once
// One pane's place in the workspace container: holds the pane's content,
// carries its pane scope, and makes its pane the active one when a pointer
// is pressed inside it (the press still reaches the content) or the focus
// enters it.
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturemultipress.h>

#include <functional>

#include "velkira/src/ui/workspace/velkira_workspace_types.h"

class VelkiraWorkspacePaneSlot : public Gtk::EventBox {
 public:
  VelkiraWorkspacePaneSlot();

  const VelkiraWorkspacePaneScope& scope() const { return scope_; }
  void setScope(const VelkiraWorkspacePaneScope& scope);
  // Called with the slot's pane type on a press or when the focus enters.
  std::function<void(VelkiraWorkspacePaneType)> onActivate;

 protected:
  void on_set_focus_child(Gtk::Widget* child) override;

 private:
  VelkiraWorkspacePaneScope scope_;
  Glib::RefPtr<Gtk::GestureMultiPress> press_;
};
