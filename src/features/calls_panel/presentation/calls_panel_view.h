#pragma once
// What the calls panel, its cards and the calls bar show, computed from the
// call state: the sections in their order, each call's texts and the
// controls of an active call. No gtkmm: the widgets only map it.
#include <optional>
#include <string>
#include <vector>

#include "platform/state/container.h"
#include "src/features/account/domain/sip_account_model.h"
#include "src/features/call/presentation/sip_state.h"
#include "src/features/contacts/domain/contact.h"
#include "tavrin_sip/src/ordered_map.h"

namespace tavrin {

enum class CallItemKind { incoming, silent, active, held };

struct CallItem {
  CallItemKind kind = CallItemKind::active;
  SipCall call;
  std::string title;      // the contact's name, else the remote user
  std::string lineTitle;  // the line's title, else its id
  bool speakerMuted = false;
  // What the answering machine is doing with the call, when it has it.
  std::optional<std::string> machineStatus;
};

struct CallsSection {
  CallItemKind kind = CallItemKind::active;
  std::string title;  // "SONANDO (1)"
  std::vector<CallItem> items;
};

// Ringing, silently answered, outgoing, incoming and held calls, each oldest
// first; only the sections that have calls.
std::vector<CallsSection> callsPanelSections(const SipState& sip, const CallIdSet& silent,
                                             const std::vector<Contact>& contacts,
                                             const std::vector<SipAccountModel>& accounts,
                                             const OrderedMap<std::string>& machineStatuses = {});

// The line under an incoming card's title: the remote user when it is not
// the title, the display name, "a " and the line.
std::string incomingDetail(const CallItem& item);
// Under a silent or held tile's title: the line and the talk time.
std::string tileDetail(const CallItem& item);
// Under an active card's title: the remote user when it is not the title,
// the line and the call's state (the talk time once connected).
std::string activeDetail(const CallItem& item);

enum class CallControlKind { mute, speaker, hold, keypad, transfer, hangup };

struct CallControl {
  CallControlKind kind;
  std::string label;
  bool enabled = true;
  bool selected = false;
};

// The six controls of an active card. Hold, keypad and transfer need a call
// that has connected once.
std::vector<CallControl> activeControls(const CallItem& item, bool keypadShown);

struct CallsBarView {
  bool visible = false;
  bool ringing = false;
  std::string text;  // "1 sonando · 2 salientes · 1 en curso"
};

CallsBarView callsBarView(const SipState& sip);

// The panel's sections, rebuilt on every change of the calls, the silent
// calls, the contacts, the lines and the answering machine's call statuses.
extern const platform::state::Provider<std::vector<CallsSection>> callsPanelSectionsProvider;

}  // namespace tavrin
