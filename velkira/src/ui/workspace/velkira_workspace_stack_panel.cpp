/*
 * Shows a stack of screens as a workspace pane and routes its header's close and pin buttons. Each
 * action goes to the callback in the options if there is one, otherwise to whatever surrounds the
 * panel when the button is used. The header and card styling are recomputed when the workspace,
 * the widget hierarchy or the watched media changes, because the same panel can move between
 * places.
 */
#include "velkira/src/ui/workspace/velkira_workspace_stack_panel.h"

#include "velkira/src/ui/layout/velkira_media_query.h"
#include "velkira/src/ui/layout/velkira_screen_context_x.h"
#include "velkira/src/ui/navigation/velkira_side_screen.h"
#include "velkira/src/ui/navigation/velkira_side_sheet.h"
#include "velkira/src/ui/widgets/velkira_layer_host.h"
#include "velkira/src/ui/workspace/velkira_workspace_scope.h"

namespace {

VelkiraStackScreenOptions screenOptions(const VelkiraWorkspaceStackPanelOptions& o) {
  VelkiraStackScreenOptions s;
  s.leadingIcon = o.icon;
  s.showClose = o.showClose;
  return s;
}

}  // namespace

// A null controller is replaced by a new empty stack. The initializers depend on the declaration
// order: screen_ reads both controller_ and options_.
VelkiraWorkspaceStackPanel::VelkiraWorkspaceStackPanel(
    std::shared_ptr<VelkiraStackController> controller, VelkiraWorkspaceStackPanelOptions options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      controller_(controller ? std::move(controller) : std::make_shared<VelkiraStackController>()),
      options_(std::move(options)),
      screen_(controller_, screenOptions(options_)) {
  get_style_context()->add_class("velkira-workspace-pane");
  get_style_context()->add_class("velkira-workspace-stack-panel");
  // A stack that arrives with screens keeps them, and the root screen is then ignored.
  if (options_.rootScreen && controller_->isEmpty()) {
    controller_->pushWidget(options_.rootScreen);
  }
  // Starts from the current options so that the icon and close setting survive the update.
  VelkiraStackScreenOptions o = screen_.options();
  o.onClose = [this] { closeAction(); };
  o.canClose = [this] {
    return static_cast<bool>(options_.onClose) || VelkiraWorkspaceScope::of(*this) ||
           VelkiraSideSheet::of(*this) != nullptr;
  };
  o.onTogglePin = [this](bool value) { pinAction(value); };
  screen_.setOptions(o);
  pack_start(screen_, true, true);
  screen_.show();
}

VelkiraWorkspaceStackPanel::~VelkiraWorkspaceStackPanel() = default;

void VelkiraWorkspaceStackPanel::setIcon(std::optional<VelkiraIcon> icon) {
  options_.icon = icon;
  screen_.setLeadingIcon(icon);
}

void VelkiraWorkspaceStackPanel::setShowClose(std::optional<bool> showClose) {
  options_.showClose = showClose;
  screen_.setShowClose(showClose);
}

void VelkiraWorkspaceStackPanel::workspaceScopeChanged() {
  refresh();
}

void VelkiraWorkspaceStackPanel::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  Gtk::Box::on_hierarchy_changed(previousToplevel);
  refresh();
}

void VelkiraWorkspaceStackPanel::refresh() {
  VelkiraScreenMetrics metrics = VelkiraMediaQuery::of(*this);
  auto ws = VelkiraWorkspaceScope::of(*this);
  auto scope = VelkiraWorkspacePaneScopeOf::of(*this);
  // A lone pane reports itself active, so the split test keeps it from being highlighted: isActive
  // true with isSplit false gives false.
  const bool active = ws && ws->isSplit() && scope && scope->isActive;
  const bool outlined = VelkiraScreenContextX::isLargeDesktopLandscape(metrics) || active;
  auto ctx = get_style_context();
  if (outlined) {
    ctx->add_class("outlined");
  } else {
    ctx->remove_class("outlined");
  }
  if (active) {
    ctx->add_class("active");
  } else {
    ctx->remove_class("active");
  }
  VelkiraStackScreenOptions o = screen_.options();
  // Pinned: the pane's place, else the workspace's answer, else (outside
  // any workspace) pinned.
  o.pinned = scope ? scope->isFixed : ws ? ws->isScreenPinned(*this) : true;
  screen_.setOptions(o);
}

void VelkiraWorkspaceStackPanel::closeAction() {
  if (options_.onClose) {
    options_.onClose();
    return;
  }
  // The workspace comes before the side sheet, so a panel that can reach both closes through the
  // workspace.
  if (auto ws = VelkiraWorkspaceScope::of(*this)) {
    ws->closeScreen(*this);
    return;
  }
  if (VelkiraSideSheet* sheet = VelkiraSideSheet::of(*this)) sheet->close();
}

void VelkiraWorkspaceStackPanel::pinAction(bool value) {
  if (options_.onTogglePin) {
    options_.onTogglePin(value);
    return;
  }
  auto ws = VelkiraWorkspaceScope::of(*this);
  if (!ws) return;
  // Read before the toggle, which can change the answer.
  const bool wasPinned = ws->isScreenPinned(*this);
  // Keeps this panel alive through the move: the workspace lets it go.
  auto self = weak_from_this().lock();
  // Looked up while the panel still has its parents; after the move the climb might not reach the
  // host.
  VelkiraLayerHost* host = VelkiraLayerHost::of(*this);
  ws->togglePin(*this);
  // Only a change from pinned to unpinned reopens the stack. Passing controller_ hands over the
  // same stack, with its screens intact.
  if (wasPinned && !value && host) {
    // A stack pinned from a side sheet goes back into one.
    platform::detach(VelkiraSideScreen::pushAdaptive(*host, controller_, /*preferStack=*/false, ws));
  }
}
