#pragma once
// What the history screen shows, computed from plain state: which entries pass
// the operator's search, line filter and views, each row's texts, icon and
// highlight, the empty texts, the filter count and what the header buttons
// allow. The widget maps this onto its rows and nothing more.
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "src/features/account/domain/sip_account_model.h"
#include "src/features/autoanswer/domain/voice_message.h"
#include "src/features/history/domain/call_log_entry.h"
#include "src/features/history/domain/history_read.h"
#include "src/features/history/domain/history_view.h"

namespace tavrin {

// The avatar's icon, by meaning; the widget picks the glyph.
enum class HistoryIcon {
  voicemail,
  doNotDisturb,
  phoneDisabled,
  missed,
  declined,
  error,
  received,
  made
};

// The operator's choices on the screen; kept while the section panel exists.
struct HistoryFilter {
  std::string search;
  std::optional<std::string> lineId;
  std::set<HistoryView> views;
  bool operator==(const HistoryFilter&) const = default;
};

struct HistoryRow {
  std::string id;       // the entry's id: rows are kept by it
  std::string callId;   // what the read marks name
  std::string title;    // "201 · Ana"
  std::string details;  // "Perdida · 09:05 · Recepción · mensaje de 00:12 (nuevo)"
  HistoryIcon icon = HistoryIcon::missed;
  bool unseen = false;
  // The entry's voice message, when it left one.
  std::optional<std::string> messageId;
  std::string messagePath;
  std::string messageDuration;  // formatDuration of the message
  std::string remoteUri;
  std::string remoteUser;
  std::optional<std::string> accountId;
  bool operator==(const HistoryRow&) const = default;
};

struct HistoryLineChoice {
  std::string id;
  std::string title;
  bool operator==(const HistoryLineChoice&) const = default;
};

struct HistoryScreenState {
  // Nothing stored at all: the screen is only "Todavía no hay llamadas".
  bool historyEmpty = true;
  std::vector<HistoryRow> rows;
  // Shown instead of the rows when none passes the filter.
  std::string noMatchText;
  int activeFilters = 0;
  bool canMarkAllRead = false;
  bool showDetails = false;
  // The line menu's entries; empty (no menu) with fewer than two accounts.
  std::vector<HistoryLineChoice> lineMenu;
  // The removable chip's text while a line filter is set.
  std::optional<std::string> lineChip;
  bool operator==(const HistoryScreenState&) const = default;
};

struct HistoryScreenModel {
  static constexpr const char* kTitle = "Llamadas";
  static constexpr const char* kEmpty = "Todavía no hay llamadas";
  static constexpr const char* kSearchHint = "Buscar número, nombre o línea";
  static constexpr const char* kNothingUnseen = "No hay nada sin ver";
  static constexpr const char* kNoMatch = "Ninguna llamada coincide con el filtro";
  static constexpr const char* kAllChip = "Todas";
  static constexpr const char* kAllLines = "Todas las líneas";
  static constexpr const char* kHasMessage = "Tiene un mensaje guardado";
  static constexpr const char* kAlreadyEmpty = "El historial ya está vacío";
  static constexpr const char* kCleared = "Historial borrado";

  // now: the local time that decides what "today" is.
  static HistoryScreenState compute(const std::vector<CallLogEntry>& entries,
                                    const HistoryRead& read,
                                    const std::vector<VoiceMessage>& messages,
                                    const std::vector<SipAccountModel>& accounts,
                                    const HistoryFilter& filter, bool showDetails,
                                    const VelkiraDateTime& now);

  // "Perdida: atendió el contestador", "Atendida (1:15)", the end reason of a failure...
  static std::string outcomeText(const CallLogEntry& entry);
  // "09:05" for a call of today, else "3/7 09:05".
  static std::string timeText(const VelkiraDateTime& startedAt, const VelkiraDateTime& now);
  static HistoryIcon iconOf(const CallLogEntry& entry);
  // The question of the confirmed clearing, for n entries and m voice messages.
  static std::string clearQuestion(std::size_t entries, std::size_t messages);
  // The question before deleting an entry that left a message.
  static std::string deleteQuestion(const std::string& remoteUser, const std::string& duration);
};

}  // namespace tavrin
