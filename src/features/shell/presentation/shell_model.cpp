#include "src/features/shell/presentation/shell_model.h"

#include <algorithm>
#include <functional>

#include "platform/async/clock.h"

namespace tavrin {
namespace {

// GDK key values.
constexpr unsigned kKeyReturn = 0xff0d;
constexpr unsigned kKeyKpEnter = 0xff8d;
constexpr unsigned kKeySpace = 0x20;
constexpr unsigned kKeyEscape = 0xff1b;
constexpr unsigned kKey1 = 0x31;
constexpr unsigned kKey5 = 0x35;

bool isLetter(unsigned keyval, char lower) {
  return keyval == static_cast<unsigned>(lower) || keyval == static_cast<unsigned>(lower - 32);
}

std::optional<std::string> titleOf(const std::string& lineId,
                                   const std::vector<SipAccountModel>& accounts) {
  for (const auto& a : accounts) {
    if (a.account().id == lineId) return a.account().title();
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> healthText(LinesHealth health) {
  switch (health) {
    case LinesHealth::none:
      return std::nullopt;
    case LinesHealth::registering:
      return "registrando";
    case LinesHealth::allFailed:
      return "fallaron todas";
    case LinesHealth::partial:
      return "algunas con error";
    case LinesHealth::allRegistered:
      return "todas registradas";
  }
  return std::nullopt;
}

std::optional<std::uint32_t> healthColor(LinesHealth health) {
  switch (health) {
    case LinesHealth::none:
      return std::nullopt;
    case LinesHealth::registering:
      return 0xFFFDD835;
    case LinesHealth::allFailed:
      return 0xFFE57373;
    case LinesHealth::partial:
      return 0xFFFFB74D;
    case LinesHealth::allRegistered:
      return 0xFF43A047;
  }
  return std::nullopt;
}

std::string linesSummary(const std::vector<SipAccountModel>& accounts, const SipState& state) {
  if (accounts.empty()) return "Sin líneas";
  const auto registered = std::count_if(accounts.begin(), accounts.end(), [&](const auto& a) {
    return state.isRegistered(a.account().id);
  });
  std::string text =
      std::to_string(registered) + " de " + std::to_string(accounts.size()) + " líneas registradas";
  const LinesHealth health =
      linesHealth(accounts, [&](const std::string& id) { return state.registrationOf(id); });
  if (auto h = healthText(health)) text += " (" + *h + ")";
  return text;
}

ShellHeaderView shellHeaderView(const SipState& state, const std::vector<SipAccountModel>& accounts,
                                int unseen) {
  ShellHeaderView v;
  v.ringing = static_cast<int>(state.ringingCalls().size());
  v.outgoing = state.outgoingCount();
  v.inCall = state.inCallCount();
  v.unseen = unseen;
  v.ringingText = std::to_string(v.ringing) + " sonando";
  v.outgoingText = std::to_string(v.outgoing) + (v.outgoing == 1 ? " saliente" : " salientes");
  v.inCallText = std::to_string(v.inCall) + " en curso";
  v.linesText = linesSummary(accounts, state);
  v.healthColor = healthColor(
      linesHealth(accounts, [&](const std::string& id) { return state.registrationOf(id); }));
  v.historyText = unseen != 0 ? "Historial de llamadas: " + std::to_string(unseen) + " sin ver"
                              : std::string("Historial de llamadas");
  v.callsExist = !state.calls.empty();
  return v;
}

CallsPlacement callsPlacement(double windowWidth, bool callsExist, bool callsPanelOpen) {
  if (!callsExist) return {};
  if (windowWidth >= kWideWindow) return {true, false, false};
  return {false, true, !callsPanelOpen};
}

int shellNotificationId(const std::string& key) {
  // FNV-1a: the same number for the same text in every run.
  std::uint32_t h = 2166136261u;
  for (unsigned char c : key) {
    h ^= c;
    h *= 16777619u;
  }
  return static_cast<int>(h & 0x7fffffffu);
}

bool ShellCallWatch::isSilenced(const SipCall& call, const ModeOf& modeOf) {
  if (call.direction != CallDirection::incoming || !modeOf) return false;
  const LineMode mode = modeOf(call.accountId);
  return mode == LineMode::doNotDisturb || mode == LineMode::autoHangup ||
         mode == LineMode::silentAnswer;
}

ShellCallReaction ShellCallWatch::onSipChanged(const SipState* previous, const SipState& next,
                                               bool callsPanelOpen, const ModeOf& modeOf,
                                               const std::vector<SipAccountModel>& accounts) {
  ShellCallReaction r;
  // 1. The calls panel opens for a new call the operator must see, and
  // closes when no call is left.
  bool anyNewShown = false;
  for (const auto& [id, call] : next.calls) {
    const bool isNew = !previous || !previous->calls.count(id);
    if (isNew && !isSilenced(call, modeOf)) anyNewShown = true;
  }
  if (!next.calls.empty() && anyNewShown) {
    if (!callsPanelOpen) r.setCallsPanelOpen = true;
  } else if (next.calls.empty() && callsPanelOpen) {
    r.setCallsPanelOpen = false;
  }

  // 2. One notification per ringing call.
  for (const SipCall& call : next.ringingCalls()) {
    if (isSilenced(call, modeOf)) continue;
    if (!notified_.insert(call.id).second) continue;
    ringingShown_.insert(call.id);
    const auto line = titleOf(call.accountId, accounts);
    std::string body = call.remoteUser();
    if (call.remoteDisplayName) body += " · " + *call.remoteDisplayName;
    r.notices.push_back({"incoming_call", shellNotificationId(call.id),
                         line ? "Llamada entrante · " + *line : std::string("Llamada entrante"),
                         body});
  }
  // An announcement stays on the desktop only while its call rings.
  {
    std::set<std::string> stillRinging;
    for (const SipCall& call : next.ringingCalls()) stillRinging.insert(call.id);
    for (auto it = ringingShown_.begin(); it != ringingShown_.end();) {
      if (stillRinging.count(*it)) {
        ++it;
        continue;
      }
      r.closedNotices.push_back(shellNotificationId(*it));
      it = ringingShown_.erase(it);
    }
  }
  // 3. Forget the calls that are gone.
  for (auto it = notified_.begin(); it != notified_.end();) {
    it = next.calls.count(*it) ? std::next(it) : notified_.erase(it);
  }

  // 4. A failed call says why.
  if (next.lastEnded && next.lastEnded->state == CallState::failed &&
      (!previous || !previous->lastEnded || previous->lastEnded->id != next.lastEnded->id)) {
    r.errorToast = next.lastEnded->remoteUser() + ": " +
                   next.lastEnded->endReason.value_or("la llamada falló");
  }

  // 5. A line that was registered and failed.
  if (previous) {
    for (const auto& [lineId, state] : next.registrations) {
      if (state.status != RegistrationStatus::failed) continue;
      if (previous->registrationOf(lineId).status != RegistrationStatus::registered) continue;
      const auto line = titleOf(lineId, accounts);
      r.notices.push_back(
          {"registration", shellNotificationId(lineId),
           line ? "Cuenta sin registro: " + *line : std::string("Cuenta sin registro"),
           state.message.value_or("Se perdió el registro con la central")});
    }
  }
  return r;
}

std::optional<SipCall> hangupTarget(const SipState& state, const CallIdSet& notTheOperators) {
  const CallIdSet& silent = notTheOperators;
  auto first = [&](auto keep) -> std::optional<SipCall> {
    for (const auto& [id, call] : state.calls) {
      if (!silent.count(id) && keep(call)) return call;
    }
    return std::nullopt;
  };
  if (auto c = first([](const SipCall& c) { return c.state == CallState::connected; })) return c;
  if (auto c = first([](const SipCall& c) {
        return c.direction == CallDirection::outgoing &&
               (c.state == CallState::calling || c.state == CallState::remoteRinging);
      })) {
    return c;
  }
  for (const SipCall& call : state.ringingCalls()) {
    if (!silent.count(call.id)) return call;
  }
  return first([](const SipCall& c) { return c.state == CallState::held; });
}

std::optional<ShellShortcut> shellShortcutFor(const ShellKeyPress& key,
                                              const KeyboardShortcutsConfig& config,
                                              const SipState& state,
                                              const CallIdSet& notTheOperators) {
  const CallIdSet& silent = notTheOperators;
  using Kind = ShellShortcut::Kind;
  const bool plain = !key.ctrl && !key.shift && !key.meta && !key.alt;
  const bool ctrlOnly = key.ctrl && !key.shift && !key.meta && !key.alt;
  const bool metaOnly = key.meta && !key.shift && !key.ctrl && !key.alt;
  const bool metaShift = key.meta && key.shift && !key.ctrl && !key.alt;

  if (config.navigationShortcuts && (ctrlOnly || metaOnly) && key.keyval >= kKey1 &&
      key.keyval <= kKey5) {
    return ShellShortcut{Kind::goTo, kAppSections[key.keyval - kKey1], {}};
  }
  if (config.answerWithEnter && plain &&
      (key.keyval == kKeyReturn || key.keyval == kKeyKpEnter || key.keyval == kKeySpace)) {
    for (const SipCall& call : state.ringingCalls()) {
      if (!silent.count(call.id)) return ShellShortcut{Kind::answer, AppSection::dialer, call};
    }
  }
  if (config.hangupWithEscape &&
      ((plain && key.keyval == kKeyEscape) || (metaShift && isLetter(key.keyval, 'h')) ||
       (ctrlOnly && isLetter(key.keyval, 'h')))) {
    if (auto call = hangupTarget(state, silent)) {
      return ShellShortcut{Kind::hangup, AppSection::dialer, *call};
    }
  }
  if (config.toggleMuteWithShortcut &&
      ((metaShift && isLetter(key.keyval, 'm')) || (ctrlOnly && isLetter(key.keyval, 'm')))) {
    for (const auto& [id, call] : state.calls) {
      if (call.state == CallState::connected && !silent.count(id))
        return ShellShortcut{Kind::toggleMute, AppSection::dialer, call};
    }
  }
  return std::nullopt;
}

void LateAnswerKeys::ringing(bool anyRinging) {
  if (ringing_ && !anyRinging) stoppedAt_ = platform::now();
  ringing_ = anyRinging;
}

bool LateAnswerKeys::isLate(const ShellKeyPress& key, const KeyboardShortcutsConfig& config) const {
  const bool plain = !key.ctrl && !key.shift && !key.meta && !key.alt;
  const bool answerKey =
      key.keyval == kKeyReturn || key.keyval == kKeyKpEnter || key.keyval == kKeySpace;
  if (!config.answerWithEnter || !plain || !answerKey || ringing_ || !stoppedAt_) return false;
  const auto since = platform::now() - *stoppedAt_;
  return since >= std::chrono::milliseconds(0) &&
         since < std::chrono::milliseconds(kAfterRingingMs);
}

}  // namespace tavrin
