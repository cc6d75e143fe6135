#include "src/features/history/domain/history_view.h"

namespace tavrin {

const char* labelOf(HistoryView view) {
  switch (view) {
    case HistoryView::unseen:
      return "No vistas";
    case HistoryView::withMessage:
      return "Con mensaje";
    case HistoryView::answered:
      return "Atendidas";
    case HistoryView::missed:
      return "Perdidas";
    case HistoryView::rejected:
      return "Rechazadas";
    case HistoryView::failed:
      return "Fallidas";
  }
  return "";
}

HistoryViewGroup groupOf(HistoryView view) {
  return view == HistoryView::unseen || view == HistoryView::withMessage
             ? HistoryViewGroup::condition
             : HistoryViewGroup::outcome;
}

bool matchesView(HistoryView view, const HistoryRead& read, const CallLogEntry& entry,
                 const VoiceMessageStatus* message) {
  const auto& how = entry.autoHandled();
  switch (view) {
    case HistoryView::unseen:
      return isUnseen(read, entry, message);
    case HistoryView::withMessage:
      return message != nullptr;
    case HistoryView::answered:
      return entry.outcome() == CallOutcome::answered && !how;
    case HistoryView::missed:
      return entry.outcome() == CallOutcome::missed || how == AutoHandled::answeringMachine ||
             how == AutoHandled::doNotDisturb;
    case HistoryView::rejected:
      return entry.outcome() == CallOutcome::rejected;
    case HistoryView::failed:
      return entry.outcome() == CallOutcome::failed;
  }
  return false;
}

bool matchesViews(const std::set<HistoryView>& views, const HistoryRead& read,
                  const CallLogEntry& entry, const VoiceMessageStatus* message) {
  bool anyOutcome = false;
  bool outcomeMatched = false;
  for (HistoryView view : views) {
    bool match = matchesView(view, read, entry, message);
    if (groupOf(view) == HistoryViewGroup::condition) {
      if (!match) return false;
    } else {
      anyOutcome = true;
      outcomeMatched = outcomeMatched || match;
    }
  }
  return !anyOutcome || outcomeMatched;
}

}  // namespace tavrin
