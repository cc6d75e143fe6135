#include "src/features/dialer/presentation/dialer_view.h"

#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/account/presentation/call_account.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/history/data/call_history_notifier.h"
#include "src/features/outgoing/presentation/line_picker.h"

namespace tavrin {

DialerView dialerView(const SipState& sip, const std::optional<std::string>& dialLineId,
                      const std::vector<SipAccountModel>& accounts,
                      const std::optional<SipAccount>& defaultLine,
                      const std::optional<CallLogEntry>& lastOutgoing) {
  DialerView v;
  if (dialLineId && sip.isRegistered(*dialLineId)) {
    for (const auto& model : accounts) {
      if (model.account().id == *dialLineId) v.line = model.account();
    }
  } else {
    v.line = defaultLine;
  }
  int registered = 0;
  for (const auto& model : accounts) {
    if (sip.isRegistered(model.account().id)) ++registered;
  }
  v.chipPicks = registered > 1;
  if (v.line) {
    v.lineIsDefault = defaultLine && defaultLine->id == v.line->id;
    const bool dialling = sip.isDialingOn(v.line->id);
    v.chipText = "Llamar con " + v.line->title();
    if (v.lineIsDefault) v.chipText += " (por defecto)";
    if (dialling) v.chipText += " · llamando";
    v.canCall = !dialling;
  } else {
    v.chipText = "No hay ninguna línea registrada";
  }
  v.lastOutgoing = lastOutgoing;
  v.canRedial = lastOutgoing.has_value() && v.canCall;
  if (lastOutgoing) {
    const auto& name = lastOutgoing->remoteDisplayName();
    v.redialTooltip =
        "Volver a llamar a " + (name && !name->empty() ? *name : lastOutgoing->remoteUser());
  } else {
    v.redialTooltip = "Volver a llamar (todavía no hay llamadas)";
  }
  return v;
}

DialerView dialerView(platform::state::Container& ref) {
  return dialerView(ref.read(sipControllerProvider), ref.read(dialLineIdProvider),
                    ref.read(accountsProvider), ref.read(callAccountProvider),
                    ref.read(lastOutgoingCallProvider));
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::string addContactTooltip(const std::string& number) {
  const std::string n = trimmed(number);
  if (n.empty()) return "Agregar a la agenda (marcá un número)";
  return "Agregar " + n + " a la agenda";
}

}  // namespace tavrin
