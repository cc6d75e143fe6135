#include "src/features/outgoing/presentation/call_button_view.h"

#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/outgoing/presentation/line_picker.h"

namespace tavrin {

CallButtonView callButtonView(platform::state::Container& ref, const std::string& number,
                              const std::optional<std::string>& preferredLineId) {
  CallButtonView v;
  const SipState& sip = ref.read(sipControllerProvider);
  const auto& accounts = ref.read(accountsProvider);
  int registered = 0;
  for (const auto& model : accounts) {
    if (sip.isRegistered(model.account().id)) ++registered;
  }
  v.picksLine = registered > 1;
  if (registered > 0) v.line = resolveCallLine(ref, number, preferredLineId);
  v.tooltip = "Llamar";
  if (v.line) {
    for (const auto& model : accounts) {
      if (model.account().id == *v.line) v.tooltip = "Llamar con " + model.account().title();
    }
  }
  v.canCall = v.line && !sip.isDialingOn(*v.line);
  return v;
}

}  // namespace tavrin
