/*
 * Stores a weak controller reference on a widget and finds it again by climbing the parents, so
 * each answer reflects where the widget stands at that moment.
 */
#include "velkira/src/ui/workspace/velkira_workspace_scope.h"

#include "velkira/src/ui/workspace/velkira_workspace_pane_slot.h"

namespace {

constexpr const char* kKey = "velkira-workspace-controller";

using Weak = std::weak_ptr<VelkiraWorkspaceController>;

}  // namespace

void VelkiraWorkspaceScope::provide(Gtk::Widget& holder,
                                    const std::shared_ptr<VelkiraWorkspaceController>& c) {
  // GLib runs the deleter when the holder is finalized or a later call replaces the entry.
  g_object_set_data_full(G_OBJECT(holder.gobj()), kKey, new Weak(c),
                         [](gpointer p) { delete static_cast<Weak*>(p); });
}

std::shared_ptr<VelkiraWorkspaceController> VelkiraWorkspaceScope::of(const Gtk::Widget& widget) {
  for (const Gtk::Widget* w = &widget; w; w = w->get_parent()) {
    if (auto* weak = static_cast<Weak*>(g_object_get_data(G_OBJECT(w->gobj()), kKey))) {
      // An expired reference does not end the search; a farther ancestor may still supply a live
      // controller.
      if (auto c = weak->lock()) return c;
    }
  }
  return nullptr;
}

std::optional<VelkiraWorkspacePaneScope> VelkiraWorkspacePaneScopeOf::of(
    const Gtk::Widget& widget) {
  for (const Gtk::Widget* w = &widget; w; w = w->get_parent()) {
    if (auto* slot = dynamic_cast<const VelkiraWorkspacePaneSlot*>(w)) return slot->scope();
  }
  return std::nullopt;
}
