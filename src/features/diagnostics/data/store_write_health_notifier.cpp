#include "src/features/diagnostics/data/store_write_health_notifier.h"

#include <utility>

#include "src/features/diagnostics/data/diagnostic_log.h"

namespace tavrin {

StoreWriteHealthNotifier::StoreWriteHealthNotifier()
    : Notifier(StoreWriteHealth{storeWriteProblems(VelkiraWriteHealth::failures())}) {
  if (!state().problems.empty()) {
    const StoreWriteProblem& first = state().problems.front();
    noticeArea_ = first.area;
    StoreWriteHealth next = state();
    next.notice = storeWriteNotice(first.area, first.cause);
    setState(std::move(next));
  }
  // The notifier lives as long as its container; the subscription ends with it.
  subscription_ = VelkiraWriteHealth::listen([this](const VelkiraWriteEvent& event) {
    if (mounted()) onEvent(event);
  });
}

std::optional<std::string> StoreWriteHealthNotifier::takeNotice() {
  std::optional<std::string> notice = state().notice;
  if (!notice) return std::nullopt;
  noticeArea_.reset();
  StoreWriteHealth next = state();
  next.notice.reset();
  setState(std::move(next));
  return notice;
}

void StoreWriteHealthNotifier::onEvent(const VelkiraWriteEvent& event) {
  StoreWriteHealth next = state();
  next.problems = storeWriteProblems(VelkiraWriteHealth::failures());
  const StoreArea area = storeAreaOfTable(event.table);
  switch (event.kind) {
    case VelkiraWriteEvent::Kind::failed:
      if (event.news && event.cause) {
        const std::string notice = storeWriteNotice(area, *event.cause);
        logDiagnostic("Error", notice);
        next.notice = notice;
        noticeArea_ = area;
      }
      break;
    case VelkiraWriteEvent::Kind::answered:
      if (noticeArea_ == area) {
        next.notice.reset();
        noticeArea_.reset();
      }
      break;
    case VelkiraWriteEvent::Kind::succeeded:
      break;
  }
  if (next != state()) setState(std::move(next));
}

}  // namespace tavrin
