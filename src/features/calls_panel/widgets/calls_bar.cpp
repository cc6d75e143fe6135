#include "src/features/calls_panel/widgets/calls_bar.h"

#include "src/features/call/presentation/calls_panel_state.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/calls_panel/presentation/calls_panel_view.h"
#include "src/features/outgoing/widgets/desk_icons.h"
#include "src/features/dialer/widgets/desk_style.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"

namespace tavrin {

bool CallsBar::openPanel(platform::state::Container& container) {
  container.notifier(callsPanelOpenProvider).set(true);
  return true;
}

CallsBar::CallsBar(platform::state::Container& container) : scope_(container) {
  DeskStyle::ensure();
  set_relief(Gtk::RELIEF_NONE);
  get_style_context()->add_class("tavrin-calls-bar");
  icon_.setSize(20);
  text_.set_halign(Gtk::ALIGN_START);
  text_.set_ellipsize(Pango::ELLIPSIZE_END);
  see_.set_text("Ver");
  expand_.setIcon(DeskIcons::expand);
  expand_.setSize(20);
  row_.pack_start(icon_, false, false);
  row_.pack_start(text_, true, true);
  row_.pack_start(see_, false, false);
  row_.pack_start(expand_, false, false);
  add(row_);
  show_all_children();
  signal_clicked().connect([this] { openPanel(scope_.container()); });
  scope_.watch(sipControllerProvider, [this](const SipState& sip) {
    const CallsBarView v = callsBarView(sip);
    set_visible(v.visible);
    set_no_show_all(!v.visible);
    icon_.setIcon(v.ringing ? DeskIcons::ringing : DeskIcons::call);
    text_.set_text(v.text);
    VelkiraAccessible::setName(*this, v.text.empty() ? "Ver" : v.text + " · Ver");
    if (v.ringing) {
      get_style_context()->add_class("tavrin-ringing");
    } else {
      get_style_context()->remove_class("tavrin-ringing");
    }
  });
}

}  // namespace tavrin
