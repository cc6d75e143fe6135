#include "src/features/calls_panel/widgets/calls_overlay.h"

#include "src/features/call/presentation/calls_panel_state.h"
#include "src/features/outgoing/widgets/desk_icons.h"
#include "src/features/dialer/widgets/desk_style.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"

namespace tavrin {

CallsOverlay::CallsOverlay(platform::state::Container& container) : scope_(container) {
  DeskStyle::ensure();
  set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_LEFT);
  set_transition_duration(220);
  set_halign(Gtk::ALIGN_END);
  set_valign(Gtk::ALIGN_FILL);
  sheet_.get_style_context()->add_class("tavrin-calls-overlay");
  icon_.setIcon(DeskIcons::call);
  icon_.setSize(20);
  title_.set_text("Llamadas");
  title_.get_style_context()->add_class("tavrin-call-title");
  minimize_.set_relief(Gtk::RELIEF_NONE);
  VelkiraAccessible::setName(minimize_, "Minimizar");
  header_.set_margin_start(12);
  header_.set_margin_end(8);
  header_.set_margin_top(6);
  header_.pack_start(icon_, false, false);
  header_.pack_start(title_, false, false);
  header_.pack_end(minimize_, false, false);
  sheet_.pack_start(header_, false, false);
  add(sheet_);
  show_all_children();
  minimize_.signal_clicked().connect(
      [this] { scope_.container().notifier(callsPanelOpenProvider).set(false); });
  scope_.watch(callsPanelOpenProvider, [this](bool open) {
    if (open && !panel_) {
      panel_ = std::make_unique<CallsPanel>(scope_.container());
      sheet_.pack_start(*panel_, true, true);
      panel_->show_all();
    } else if (!open && panel_) {
      // Gone once the sheet has slid out; nothing stays behind it.
      scope_.defer([this] {
        if (!scope_.container().read(callsPanelOpenProvider) && panel_) {
          sheet_.remove(*panel_);
          panel_.reset();
        }
      });
    }
    set_reveal_child(open);
  });
}

}  // namespace tavrin
