#include "velkira/src/ui/workspace/velkira_workspace_pane.h"

#include "velkira/src/ui/layout/velkira_px.h"

#include <glibmm/main.h>
#include <pangomm/attrlist.h>

#include <cmath>

#include "velkira/src/data/velkira_framework_link.h"
#include "velkira/src/ui/layout/velkira_media_query.h"
#include "velkira/src/ui/layout/velkira_screen_context_x.h"
#include "velkira/src/ui/navigation/velkira_navigation_icons.h"
#include "velkira/src/ui/theme/velkira_haptic_x.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/workspace/velkira_pane_header_metrics.h"
#include "velkira/src/ui/workspace/velkira_workspace_scope.h"

namespace {

using velkira_ui::px;

std::optional<double> configuredHeaderHeight() {
  if (!VelkiraFrameworkLink::isInitialized()) return std::nullopt;
  try {
    return VelkiraFrameworkLink::config().ui().workspace.headerHeight;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

VelkiraWorkspacePane::VelkiraWorkspacePane(std::shared_ptr<Gtk::Widget> child,
                                           VelkiraWorkspacePaneOptions options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      child_(std::move(child)),
      options_(std::move(options)),
      header_(Gtk::ORIENTATION_HORIZONTAL, 0),
      icon_(options_.icon, 18),
      pinIcon_(VelkiraNavigationIcons::pinOutlined, 16),
      closeIcon_(VelkiraIcons::close, 16) {
  get_style_context()->add_class("velkira-workspace-pane");
  header_.get_style_context()->add_class("velkira-pane-header");
  header_.set_margin_start(0);
  icon_.get_style_context()->add_class("velkira-pane-icon");
  icon_.set_margin_start(8);
  icon_.set_margin_end(4);
  title_.set_text(options_.title);
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.get_style_context()->add_class("velkira-pane-title");
  for (auto* b : {&pin_, &close_}) {
    b->get_style_context()->add_class("velkira-icon-button");
    b->set_relief(Gtk::RELIEF_NONE);
    b->set_valign(Gtk::ALIGN_CENTER);
    b->set_no_show_all(true);
  }
  pin_.get_style_context()->add_class("velkira-pane-pin");
  pin_.add(pinIcon_);
  close_.add(closeIcon_);
  close_.set_margin_end(4);
  VelkiraAccessible::setTooltipAndName(close_, kCloseTooltip);
  header_.pack_start(icon_, false, false);
  header_.pack_start(title_, true, true);
  header_.pack_start(pin_, false, false);
  header_.pack_start(close_, false, false);
  pack_start(header_, false, false);
  if (child_) {
    fit_ = std::make_unique<VelkiraOverflowContainer>(*child_, options_.overflowBehavior,
                                                      options_.designSize);
    fit_->set_vexpand(true);
    actionScope_ = std::make_unique<VelkiraSideActionScope>(*fit_);
    actionScope_->set_vexpand(true);
    pack_start(*actionScope_, true, true);
  }
  pin_.signal_clicked().connect([this] {
    VelkiraHapticX::trigger(VelkiraHaptic::selection);
    if (auto ws = VelkiraWorkspaceScope::of(*this)) ws->togglePin(*this);
  });
  close_.signal_clicked().connect([this] {
    VelkiraHapticX::trigger(VelkiraHaptic::selection);
    auto ws = VelkiraWorkspaceScope::of(*this);
    if (!ws) return;
    if (auto scope = VelkiraWorkspacePaneScopeOf::of(*this)) {
      ws->closePane(scope->paneType);
    } else {
      ws->closeScreen(*this);
    }
  });
  header_.show_all();
  pinIcon_.show();
  closeIcon_.show();
  if (fit_) fit_->show();
  if (actionScope_) actionScope_->show();
  refresh();
}

void VelkiraWorkspacePane::workspaceScopeChanged() {
  refresh();
  if (actionScope_) actionScope_->placeChanged();
}

VelkiraWorkspacePane::~VelkiraWorkspacePane() {
  pendingRefresh_.disconnect();
  if (fit_) fit_->releaseChild();
  if (actionScope_) {
    remove(*actionScope_);
    actionScope_.reset();
  }
}

bool VelkiraWorkspacePane::pinnedState() const {
  if (auto scope = VelkiraWorkspacePaneScopeOf::of(*this)) return scope->isFixed;
  if (auto ws = VelkiraWorkspaceScope::of(*this)) return ws->isScreenPinned(*this);
  return false;
}

void VelkiraWorkspacePane::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  Gtk::Box::on_hierarchy_changed(previousToplevel);
  refresh();
}

void VelkiraWorkspacePane::refresh() {
  VelkiraScreenMetrics metrics = VelkiraMediaQuery::of(*this);
  const bool touch =
      VelkiraScreenContextX::isPhone(metrics) || VelkiraScreenContextX::isTablet(metrics);
  auto m = VelkiraPaneHeaderMetrics::pane(configuredHeaderHeight(), touch);
  headerHeight_ = m.height;
  header_.set_size_request(-1, px(m.height));
  icon_.setSize(m.leadingIconBox);
  Pango::AttrList attrs;
  auto size = Pango::Attribute::create_attr_size_absolute(px(m.titleSize * PANGO_SCALE));
  auto weight = Pango::Attribute::create_attr_weight(Pango::WEIGHT_BOLD);
  attrs.insert(size);
  attrs.insert(weight);
  title_.set_attributes(attrs);
  for (auto* b : {&pin_, &close_}) b->set_size_request(px(m.buttonSize), px(m.buttonSize));
  pinIcon_.setSize(m.iconSize);
  closeIcon_.setSize(m.iconSize);

  auto ws = VelkiraWorkspaceScope::of(*this);
  auto scope = VelkiraWorkspacePaneScopeOf::of(*this);
  const bool pinned = pinnedState();
  pinIcon_.setIcon(pinned ? VelkiraNavigationIcons::pin : VelkiraNavigationIcons::pinOutlined);
  auto pinCtx = pin_.get_style_context();
  if (pinned) {
    pinCtx->add_class("pinned");
  } else {
    pinCtx->remove_class("pinned");
  }
  VelkiraAccessible::setTooltipAndName(pin_, pinned ? kUnpinTooltip : kPinTooltip);
  pin_.set_visible(ws && VelkiraScreenContextX::allowPinning(metrics));
  close_.set_visible(ws && ws->isSplit());

  auto ctx = get_style_context();
  const bool outlined = VelkiraScreenContextX::isLargeDesktopLandscape(metrics) ||
                        (ws && ws->isSplit() && scope && scope->isActive);
  const bool active = ws && ws->isSplit() && scope && scope->isActive;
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
}

void VelkiraWorkspacePane::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  // The header's sizes follow the window's profile: measured again after a
  // resize, once this layout is done.
  VelkiraScreenMetrics m = VelkiraMediaQuery::of(*this);
  if (m.width == metricsWidth_ && m.height == metricsHeight_) return;
  metricsWidth_ = m.width;
  metricsHeight_ = m.height;
  pendingRefresh_.disconnect();
  pendingRefresh_ = Glib::signal_idle().connect(
      [this] {
        refresh();
        return false;
      },
      Glib::PRIORITY_HIGH_IDLE);
}
