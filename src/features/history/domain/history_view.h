#pragma once
// HistoryView: the history's six views. Condition views must all match; of the
// outcome views chosen, at least one must. No view chosen matches every entry.
#include <array>
#include <set>

#include "src/features/history/domain/history_read.h"

namespace tavrin {

enum class HistoryView { unseen, withMessage, answered, missed, rejected, failed };
enum class HistoryViewGroup { condition, outcome };

inline constexpr std::array<HistoryView, 6> kHistoryViews{
    HistoryView::unseen, HistoryView::withMessage, HistoryView::answered,
    HistoryView::missed, HistoryView::rejected,    HistoryView::failed};

const char* labelOf(HistoryView view);  // "No vistas"
HistoryViewGroup groupOf(HistoryView view);

// message: the entry's voice message, or nullptr.
bool matchesView(HistoryView view, const HistoryRead& read, const CallLogEntry& entry,
                 const VoiceMessageStatus* message);
bool matchesViews(const std::set<HistoryView>& views, const HistoryRead& read,
                  const CallLogEntry& entry, const VoiceMessageStatus* message);

}  // namespace tavrin
