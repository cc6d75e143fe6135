#include "src/features/calls_panel/presentation/calls_panel_view.h"

#include <utility>

#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/autoanswer/presentation/auto_answer_service.h"
#include "src/features/call/presentation/call_texts.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/contacts/data/contacts_notifier.h"

namespace tavrin {
namespace {

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    if (!out.empty()) out += " · ";
    out += part;
  }
  return out;
}

const char* sectionName(CallItemKind kind, bool outgoing) {
  switch (kind) {
    case CallItemKind::incoming:
      return "SONANDO";
    case CallItemKind::silent:
      return "EN SILENCIO";
    case CallItemKind::held:
      return "EN ESPERA";
    case CallItemKind::active:
      break;
  }
  return outgoing ? "SALIENTES" : "ENTRANTES";
}

}  // namespace

std::vector<CallsSection> callsPanelSections(const SipState& sip, const CallIdSet& silent,
                                             const std::vector<Contact>& contacts,
                                             const std::vector<SipAccountModel>& accounts,
                                             const OrderedMap<std::string>& machineStatuses) {
  auto item = [&](CallItemKind kind, const SipCall& call) {
    CallItem made{kind,
                  call,
                  callerTitle(call, contacts),
                  lineTitle(call.accountId, accounts),
                  sip.isSpeakerMuted(call.id),
                  std::nullopt};
    if (auto it = machineStatuses.find(call.id); it != machineStatuses.end()) {
      made.machineStatus = it->second;
    }
    return made;
  };
  std::vector<CallItem> ringing, quiet, outgoing, incoming, held;
  for (const SipCall& call : sip.ringingCalls())
    ringing.push_back(item(CallItemKind::incoming, call));
  for (const SipCall& call : sip.activeCalls()) {
    if (silent.count(call.id)) {
      quiet.push_back(item(CallItemKind::silent, call));
    } else if (call.direction == CallDirection::outgoing) {
      outgoing.push_back(item(CallItemKind::active, call));
    } else {
      incoming.push_back(item(CallItemKind::active, call));
    }
  }
  for (const SipCall& call : sip.heldCalls()) held.push_back(item(CallItemKind::held, call));

  std::vector<CallsSection> sections;
  auto add = [&](CallItemKind kind, bool out, std::vector<CallItem> items) {
    if (items.empty()) return;
    std::string title =
        std::string(sectionName(kind, out)) + " (" + std::to_string(items.size()) + ")";
    sections.push_back(CallsSection{kind, std::move(title), std::move(items)});
  };
  add(CallItemKind::incoming, false, std::move(ringing));
  add(CallItemKind::silent, false, std::move(quiet));
  add(CallItemKind::active, true, std::move(outgoing));
  add(CallItemKind::active, false, std::move(incoming));
  add(CallItemKind::held, false, std::move(held));
  return sections;
}

std::string incomingDetail(const CallItem& item) {
  const std::string user = item.call.remoteUser();
  return joined({user != item.title ? user : "", item.call.remoteDisplayName.value_or(""),
                 "a " + item.lineTitle});
}

std::string tileDetail(const CallItem& item) {
  return item.lineTitle + " · " + formatDuration(item.call.talkTime());
}

std::string activeDetail(const CallItem& item) {
  const std::string user = item.call.remoteUser();
  return joined({user != item.title ? user : "", item.lineTitle, callStateLabel(item.call)});
}

std::vector<CallControl> activeControls(const CallItem& item, bool keypadShown) {
  const bool connected = item.call.connectedAt.has_value();
  const bool muted = item.call.muted;
  return {
      {CallControlKind::mute, muted ? "Activar mic." : "Silenciar", true, muted},
      {CallControlKind::speaker, item.speakerMuted ? "Activar parlante" : "Parlante", true,
       item.speakerMuted},
      {CallControlKind::hold, "Espera", connected, false},
      {CallControlKind::keypad, "Teclado", connected, keypadShown},
      {CallControlKind::transfer, "Transferir", connected, false},
      {CallControlKind::hangup, "Colgar", true, false},
  };
}

CallsBarView callsBarView(const SipState& sip) {
  const auto ringing = sip.ringingCalls().size();
  const int outgoing = sip.outgoingCount();
  const int inCall = sip.inCallCount();
  CallsBarView view;
  view.visible = ringing > 0 || outgoing > 0 || inCall > 0;
  view.ringing = ringing > 0;
  std::vector<std::string> parts;
  if (ringing) parts.push_back(std::to_string(ringing) + " sonando");
  if (outgoing) {
    parts.push_back(std::to_string(outgoing) + (outgoing == 1 ? " saliente" : " salientes"));
  }
  if (inCall) parts.push_back(std::to_string(inCall) + " en curso");
  view.text = joined(parts);
  return view;
}

const platform::state::Provider<std::vector<CallsSection>> callsPanelSectionsProvider{
    "callsPanelSectionsProvider", [](platform::state::Ref& ref) {
      return callsPanelSections(ref.watch(sipControllerProvider), ref.watch(silentCallsProvider),
                                ref.watch(contactsProvider), ref.watch(accountsProvider),
                                ref.watch(autoAnswerStatusProvider));
    }};

}  // namespace tavrin
