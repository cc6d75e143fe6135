#include "src/features/history/presentation/history_screen_model.h"

#include <glib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>

#include "src/features/call/presentation/call_texts.h"
#include "tavrin_sip/src/sip_text.h"
#include "velkira/src/config/config_json.h"

namespace tavrin {
namespace {

// Lower case of every letter of valid UTF-8 ("RECEPCIÓN" finds "recepción").

std::tm localParts(const VelkiraDateTime& t) {
  const std::time_t seconds = static_cast<std::time_t>(t.microsecondsSinceEpoch() / 1'000'000);
  std::tm parts{};
  localtime_r(&seconds, &parts);
  return parts;
}

}  // namespace

std::string HistoryScreenModel::outcomeText(const CallLogEntry& entry) {
  if (entry.autoHandled()) return outcomeTextOf(*entry.autoHandled());
  switch (entry.outcome()) {
    case CallOutcome::answered: {
      const int talk = entry.talkSeconds() < 0 ? 0 : entry.talkSeconds();
      char text[48];
      std::snprintf(text, sizeof text, "Atendida (%d:%02d)", talk / 60, talk % 60);
      return text;
    }
    case CallOutcome::missed:
      return "Perdida";
    case CallOutcome::rejected:
      return "Rechazada";
    case CallOutcome::failed:
      return entry.endReason() ? *entry.endReason() : "Falló";
  }
  return "";
}

std::string HistoryScreenModel::timeText(const VelkiraDateTime& startedAt,
                                         const VelkiraDateTime& now) {
  const std::tm s = localParts(startedAt);
  const std::tm n = localParts(now);
  char text[32];
  if (s.tm_year == n.tm_year && s.tm_mon == n.tm_mon && s.tm_mday == n.tm_mday) {
    std::snprintf(text, sizeof text, "%02d:%02d", s.tm_hour, s.tm_min);
  } else {
    std::snprintf(text, sizeof text, "%d/%d %02d:%02d", s.tm_mday, s.tm_mon + 1, s.tm_hour,
                  s.tm_min);
  }
  return text;
}

HistoryIcon HistoryScreenModel::iconOf(const CallLogEntry& entry) {
  if (entry.autoHandled()) {
    switch (*entry.autoHandled()) {
      case AutoHandled::answeringMachine:
        return HistoryIcon::voicemail;
      case AutoHandled::doNotDisturb:
        return HistoryIcon::doNotDisturb;
      case AutoHandled::autoHangup:
        return HistoryIcon::phoneDisabled;
    }
  }
  switch (entry.outcome()) {
    case CallOutcome::missed:
      return HistoryIcon::missed;
    case CallOutcome::rejected:
      return HistoryIcon::declined;
    case CallOutcome::failed:
      return HistoryIcon::error;
    case CallOutcome::answered:
      break;
  }
  return entry.direction() == CallDirection::incoming ? HistoryIcon::received : HistoryIcon::made;
}

std::string HistoryScreenModel::clearQuestion(std::size_t entries, std::size_t messages) {
  std::string text = "Se borran ";
  text += entries == 1 ? std::string("la llamada") : "las " + std::to_string(entries) + " llamadas";
  text += " del historial, de todas las líneas";
  if (messages == 1) {
    text += ", y el mensaje que dejaron";
  } else if (messages > 1) {
    text += ", y los " + std::to_string(messages) + " mensajes que dejaron";
  }
  text += ". No se puede deshacer.";
  return text;
}

std::string HistoryScreenModel::deleteQuestion(const std::string& remoteUser,
                                               const std::string& duration) {
  return "Se borra la llamada de " + remoteUser + " y el mensaje que dejó (" + duration + ").";
}

HistoryScreenState HistoryScreenModel::compute(const std::vector<CallLogEntry>& entries,
                                               const HistoryRead& read,
                                               const std::vector<VoiceMessage>& messages,
                                               const std::vector<SipAccountModel>& accounts,
                                               const HistoryFilter& filter, bool showDetails,
                                               const VelkiraDateTime& now) {
  HistoryScreenState state;
  state.historyEmpty = entries.empty();
  state.showDetails = showDetails;

  std::map<std::string, std::string> titles;     // account id -> title
  std::map<std::string, std::string> lowTitles;  // account id -> title in lower case
  for (const SipAccountModel& model : accounts) {
    const std::string title = model.account().title();
    titles.emplace(model.account().id, title);
    lowTitles.emplace(model.account().id, sip_text::lowerForSearch(title));
  }
  const bool manyLines = accounts.size() > 1;
  if (manyLines) {
    for (const SipAccountModel& model : accounts) {
      state.lineMenu.push_back({model.account().id, model.account().title()});
    }
  }
  if (filter.lineId) {
    auto it = titles.find(*filter.lineId);
    state.lineChip = it != titles.end() ? it->second : *filter.lineId;
  }

  std::map<std::string, const VoiceMessage*> byCall;
  for (const VoiceMessage& m : messages) byCall.emplace(m.id, &m);

  const std::string query =
      sip_text::lowerForSearch(std::string(sip_text::trimBlanks(filter.search)));
  state.activeFilters =
      static_cast<int>(filter.views.size()) + (query.empty() ? 0 : 1) + (filter.lineId ? 1 : 0);

  state.rows.reserve(entries.size());
  for (const CallLogEntry& entry : entries) {
    const std::string callId = entry.callId();
    auto found = byCall.find(callId);
    const VoiceMessage* message = found != byCall.end() ? found->second : nullptr;
    const VoiceMessageStatus status =
        message ? VoiceMessageStatus{message->id, message->heard} : VoiceMessageStatus{};
    const VoiceMessageStatus* statusPtr = message ? &status : nullptr;
    const bool unseen = isUnseen(read, entry, statusPtr);
    if (unseen) state.canMarkAllRead = true;

    if (filter.lineId && entry.accountId() != filter.lineId) continue;
    if (!matchesViews(filter.views, read, entry, statusPtr)) continue;
    if (!query.empty()) {
      auto title = entry.accountId() ? lowTitles.find(*entry.accountId()) : lowTitles.end();
      const bool hit =
          sip_text::lowerForSearch(entry.remoteUser()).find(query) != std::string::npos ||
          (entry.remoteDisplayName() &&
           sip_text::lowerForSearch(*entry.remoteDisplayName()).find(query) != std::string::npos) ||
          (title != lowTitles.end() && title->second.find(query) != std::string::npos);
      if (!hit) continue;
    }

    HistoryRow row;
    row.id = entry.id();
    row.callId = callId;
    row.title = entry.remoteUser();
    if (entry.remoteDisplayName()) row.title += " · " + *entry.remoteDisplayName();
    row.icon = iconOf(entry);
    row.unseen = unseen;
    row.remoteUri = entry.remoteUri();
    row.remoteUser = entry.remoteUser();
    row.accountId = entry.accountId();
    if (message) {
      row.messageId = message->id;
      row.messagePath = message->path;
      row.messageDuration = formatDuration(message->duration);
    }
    if (showDetails) {
      row.details = outcomeText(entry) + " · " + timeText(entry.startedAt(), now);
      if (manyLines && entry.accountId()) {
        auto title = titles.find(*entry.accountId());
        if (title != titles.end()) row.details += " · " + title->second;
      }
      if (message) {
        row.details += " · mensaje de " + row.messageDuration;
        if (!message->heard) row.details += " (nuevo)";
      }
    }
    state.rows.push_back(std::move(row));
  }
  if (state.rows.empty()) {
    state.noMatchText = filter.views.size() == 1 && *filter.views.begin() == HistoryView::unseen
                            ? kNothingUnseen
                            : kNoMatch;
  }
  return state;
}

}  // namespace tavrin
