#pragma once
// The navigation shell's decisions, without widgets: the header's counts and
// texts, the lines summary and its health colour, what a change of the call
// state sets off (the calls panel, desktop notifications, the failed-call
// toast) and which call or section a key press acts on.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "src/features/account/domain/sip_account_model.h"
#include "src/features/call/presentation/call_colors.h"
#include "src/features/call/presentation/sip_state.h"
#include "src/features/lines/domain/line_mode.h"
#include "src/features/shell/domain/app_section.h"
#include "src/features/shortcuts/domain/keyboard_shortcuts_config.h"

namespace tavrin {

// What the header shows.
struct ShellHeaderView {
  int ringing = 0;
  int outgoing = 0;
  int inCall = 0;
  int unseen = 0;  // history items not seen
  std::string ringingText;
  std::string outgoingText;
  std::string inCallText;
  std::string linesText;
  std::optional<std::uint32_t> healthColor;  // ARGB; none for LinesHealth::none
  std::string historyText;
  bool callsExist = false;

  bool operator==(const ShellHeaderView&) const = default;
};

std::optional<std::string> healthText(LinesHealth health);
std::optional<std::uint32_t> healthColor(LinesHealth health);
// "Sin líneas", or "r de t líneas registradas" and " (health)" when there is one.
std::string linesSummary(const std::vector<SipAccountModel>& accounts, const SipState& state);
ShellHeaderView shellHeaderView(const SipState& state, const std::vector<SipAccountModel>& accounts,
                                int unseenHistory);

// Where the calls go: a 360 px column beside the workspace on a window at
// least 1000 wide, else an overlay over it and, while the panel is closed, a
// bar under the header. Nothing without calls.
struct CallsPlacement {
  bool column = false;
  bool overlay = false;
  bool bar = false;
  bool operator==(const CallsPlacement&) const = default;
};
inline constexpr double kWideWindow = 1000;
CallsPlacement callsPlacement(double windowWidth, bool callsExist, bool callsPanelOpen);

// A desktop notification to show.
struct ShellNotice {
  std::string channel;  // "incoming_call" or "registration"
  int id = 0;           // the same for the same call or line during the run
  std::string title;
  std::string body;  // network text: the notification driver escapes it
  bool operator==(const ShellNotice&) const = default;
};

// What one change of the call state sets off.
struct ShellCallReaction {
  std::optional<bool> setCallsPanelOpen;
  std::vector<ShellNotice> notices;
  // The incoming-call notifications to take off the desktop: their calls
  // stopped ringing (answered, declined, ended).
  std::vector<int> closedNotices;
  std::optional<std::string> errorToast;
};

// A stable notification id for a call or line id, within int's positive range.
int shellNotificationId(const std::string& key);

// Follows the call state for the shell; remembers which ringing calls were
// announced so that a call rings out one notification however many updates
// it gets.
class ShellCallWatch {
 public:
  using ModeOf = std::function<LineMode(const std::string& lineId)>;

  ShellCallReaction onSipChanged(const SipState* previous, const SipState& next,
                                 bool callsPanelOpen, const ModeOf& modeOf,
                                 const std::vector<SipAccountModel>& accounts);
  const std::set<std::string>& notified() const { return notified_; }

  // An incoming call on a line that takes it without the operator.
  static bool isSilenced(const SipCall& call, const ModeOf& modeOf);

 private:
  std::set<std::string> notified_;
  std::set<std::string> ringingShown_;  // announced calls still ringing
};

// A key press as the shell sees it (GDK key values).
struct ShellKeyPress {
  unsigned keyval = 0;
  bool ctrl = false;
  bool shift = false;
  bool meta = false;  // the Super key
  bool alt = false;
};

struct ShellShortcut {
  enum class Kind { goTo, answer, hangup, toggleMute };
  Kind kind = Kind::goTo;
  AppSection section = AppSection::dialer;  // goTo
  SipCall call{};                           // answer, hangup, toggleMute
};

// The call the hang-up shortcut ends, the first that holds: the connected
// call; else an outgoing call still being placed (cancelled); else the first
// ringing incoming call (declined); a held call only when nothing else is
// live, so a caller waiting on hold is never dropped before the call the
// operator is busy with.
//
// notTheOperators: calls no shortcut acts on, because the operator is not
// shown them as theirs: the ones the answering machine took silently, and
// ringing calls that their line takes alone (do not disturb, automatic
// hang-up, silent answer), which the shell never announces.
std::optional<SipCall> hangupTarget(const SipState& state, const CallIdSet& notTheOperators = {});

// The shortcut a key press stands for with these switches and calls; none
// leaves the key to whoever comes next.
std::optional<ShellShortcut> shellShortcutFor(const ShellKeyPress& key,
                                              const KeyboardShortcutsConfig& config,
                                              const SipState& state,
                                              const CallIdSet& notTheOperators = {});

// An answer key (Enter, keypad Enter, Space) pressed just after the last
// ringing call stopped ringing was meant for that caller: in a rush the
// operator answers a caller who gave up a moment ago, or presses twice for
// one. Such a key does nothing at all; on the dialer it would load the last
// number, and the next one would call it. Times come from platform::now().
class LateAnswerKeys {
 public:
  static constexpr int kAfterRingingMs = 1000;

  // Every change of the call state: whether one of the operator's calls
  // rings now.
  void ringing(bool anyRinging);
  // Whether this key, pressed now, is such a late answer key (never while a
  // call rings: then it answers).
  bool isLate(const ShellKeyPress& key, const KeyboardShortcutsConfig& config) const;

 private:
  bool ringing_ = false;
  std::optional<std::chrono::system_clock::time_point> stoppedAt_;
};

}  // namespace tavrin
