/*
 * Keeps a process-wide book of standing write failures and tells listeners when a report changes
 * it. A report first finds the error's cause, then updates the book, and only then notifies, so a
 * listener that asks for the failures sees the new state. Repeated failures and successes that
 * clear nothing end before the notification.
 */
#include "velkira/src/storage/velkira_write_health.h"

#include <algorithm>

#include "platform/async/listener_list.h"
#include "platform/core/debug.h"

bool VelkiraWriteBook::record(const std::string& database, const std::string& table,
                              std::optional<VelkiraWriteCause> cause) {
  if (!cause) {
    // Matches on the database alone, so one success clears the entries of its other tables too.
    std::erase_if(failures_, [&](const VelkiraWriteFailure& f) { return f.database == database; });
    return false;
  }
  auto it = std::find_if(failures_.begin(), failures_.end(), [&](const VelkiraWriteFailure& f) {
    return f.database == database && f.table == table;
  });
  if (it == failures_.end()) {
    failures_.push_back({database, table, *cause});
    return true;
  }
  if (it->cause == *cause) return false;
  // The entry is changed in place and keeps its position, so the order stays that of first
  // failure.
  it->cause = *cause;
  return true;
}

namespace {

struct HealthState {
  VelkiraWriteBook book;
  platform::ListenerList<void(const VelkiraWriteEvent&)> listeners;
};

// Built at the first call, so use during another file's static initialisation finds it ready.
HealthState& healthState() {
  static HealthState s;
  return s;
}

void tell(const VelkiraWriteEvent& event) {
  healthState().listeners.notify(
      [](std::exception_ptr error) {
        platform::debugPrint("VelkiraWriteHealth listener error: " +
                             platform::describeException(error));
      },
      event);
}

}  // namespace

void VelkiraWriteHealth::report(const std::string& database, const std::string& table,
                                std::exception_ptr error) {
  VelkiraWriteEvent event;
  event.table = table;
  if (error) {
    event.cause = velkiraWriteCauseOf(error);
    if (!event.cause) return;
    event.kind = VelkiraWriteEvent::Kind::failed;
    event.news = healthState().book.record(database, table, event.cause);
    // The same failure again changes nothing anyone shows.
    if (!event.news) return;
    platform::debugPrint("VelkiraWriteHealth: writes to " + database + " fail (" +
                         nameOf(*event.cause) + "): " + platform::describeException(error));
  } else {
    // The book returns false for every success, so a clearing shows only in the count: with two
    // failed tables in one database, a success takes it from 2 to 0. The event names just the
    // table written.
    const std::size_t before = healthState().book.failures().size();
    healthState().book.record(database, table, std::nullopt);
    // Nothing changed for anyone: a success where nothing failed is the rule.
    if (healthState().book.failures().size() == before) return;
  }
  tell(event);
}

// Leaves the book untouched: the failure stands until a write succeeds.
void VelkiraWriteHealth::answered(const std::string& table) {
  VelkiraWriteEvent event;
  event.kind = VelkiraWriteEvent::Kind::answered;
  event.table = table;
  tell(event);
}

// Refers to the live list, which later reports change; copy it to keep a snapshot.
const std::vector<VelkiraWriteFailure>& VelkiraWriteHealth::failures() {
  return healthState().book.failures();
}

platform::Subscription VelkiraWriteHealth::listen(Listener listener) {
  return healthState().listeners.add(std::move(listener));
}

void VelkiraWriteHealth::resetForTesting() {
  healthState().book = VelkiraWriteBook{};
}
