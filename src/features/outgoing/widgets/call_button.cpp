#include "src/features/outgoing/widgets/call_button.h"

#include <utility>

#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/account/presentation/call_account.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/outgoing/presentation/call_actions.h"
#include "src/features/outgoing/presentation/line_picker.h"
#include "src/features/outgoing/widgets/desk_icons.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"

namespace tavrin {

CallButton::CallButton(platform::state::Container& container, std::string number,
                       std::optional<std::string> preferredLineId)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0),
      number_(std::move(number)),
      preferred_(std::move(preferredLineId)),
      callIcon_(DeskIcons::call, 22),
      chooseIcon_(DeskIcons::dropDown, 18),
      scope_(container) {
  call_.add(callIcon_);
  choose_.add(chooseIcon_);
  for (Gtk::Button* b : {&call_, &choose_}) {
    b->set_relief(Gtk::RELIEF_NONE);
    b->set_valign(Gtk::ALIGN_CENTER);
    b->set_focus_on_click(false);
  }
  VelkiraAccessible::setTooltipAndName(choose_, "Elegir línea");
  pack_start(call_, false, false);
  pack_start(choose_, false, false);
  show_all();
  choose_.set_no_show_all(true);
  call_.signal_clicked().connect([this] {
    if (view_.canCall) platform::detach(call(view_.line, scope_.token()));
  });
  choose_.signal_clicked().connect([this] { platform::detach(pick(scope_.token())); });
  scope_.watch(sipControllerProvider, [this](const auto&) { refresh(); });
  scope_.watch(accountsProvider, [this](const auto&) { refresh(); });
  scope_.watch(lastLineByNumberProvider, [this](const auto&) { refresh(); });
  scope_.watch(callAccountProvider, [this](const auto&) { refresh(); });
}

CallButton::~CallButton() = default;

void CallButton::setTarget(std::string number, std::optional<std::string> preferredLineId) {
  number_ = std::move(number);
  preferred_ = std::move(preferredLineId);
  refresh();
}

void CallButton::refresh() {
  view_ = callButtonView(scope_.container(), number_, preferred_);
  VelkiraAccessible::setTooltipAndName(call_, view_.tooltip);
  call_.set_sensitive(view_.canCall);
  choose_.set_visible(view_.picksLine);
}

platform::Task<void> CallButton::call(std::optional<std::string> line, VelkiraAliveToken alive) {
  co_await placeCall(alive, scope_.container(), number_, std::move(line));
}

platform::Task<void> CallButton::pick(VelkiraAliveToken alive) {
  auto picking = showLinePicker(scope_.container(), view_.line);
  const std::optional<std::string> picked = co_await picking;
  if (!picked || alive.expired()) co_return;
  co_await placeCall(alive, scope_.container(), number_, picked);
}

}  // namespace tavrin
