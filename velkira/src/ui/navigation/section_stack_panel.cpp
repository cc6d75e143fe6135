#include "velkira/src/ui/navigation/section_stack_panel.h"

#include "velkira/src/ui/workspace/velkira_workspace_scope.h"

namespace {

VelkiraWorkspaceStackPanelOptions sectionOptions(VelkiraIcon icon, std::optional<std::string> key) {
  VelkiraWorkspaceStackPanelOptions o;
  o.icon = icon;
  o.showClose = false;
  o.key = std::move(key);
  return o;
}

}  // namespace

std::shared_ptr<VelkiraStackController> SectionStackPanel::stackFor(
    std::shared_ptr<Gtk::Widget> screen, const std::string& title) {
  VelkiraStackPush args;
  args.title = title;
  args.overflowBehavior = VelkiraOverflowBehavior::none;
  return VelkiraStackController::createWithWidget(std::move(screen), args);
}

SectionStackPanel::SectionStackPanel(std::shared_ptr<VelkiraStackController> stack,
                                     VelkiraIcon icon, std::optional<std::string> key)
    : VelkiraWorkspaceStackPanel(std::move(stack), sectionOptions(icon, std::move(key))),
      icon_(icon) {
  get_style_context()->add_class("velkira-section-panel");
  VelkiraStackScreenOptions o = stackScreen().options();
  o.onTogglePin = [this](bool) {
    if (auto ws = VelkiraWorkspaceScope::of(*this)) ws->togglePin(*this);
  };
  o.onClose = [this] {
    auto ws = VelkiraWorkspaceScope::of(*this);
    if (ws && ws->isSplit()) ws->closeScreen(*this);
  };
  o.canClose = [this] {
    auto ws = VelkiraWorkspaceScope::of(*this);
    return ws && ws->isSplit();
  };
  stackScreen().setOptions(o);
  subscription_ = this->stack()->addListener([this] { refresh(); });
  refresh();
}

SectionStackPanel::~SectionStackPanel() {
  subscription_.cancel();
}

void SectionStackPanel::refresh() {
  auto ws = VelkiraWorkspaceScope::of(*this);
  const bool split = ws && ws->isSplit();
  VelkiraStackScreenOptions o = stackScreen().options();
  // At the root the section's icon; deeper the stack's own back control.
  o.leadingIcon = stack()->depth() < 2 ? std::optional<VelkiraIcon>(icon_) : std::nullopt;
  // Unsplit, the root has nothing to close: its icon is only the section's mark.
  o.leadingIsMark = !split;
  o.showClose = split;
  stackScreen().setOptions(o);
  VelkiraWorkspaceStackPanel::refresh();
}
