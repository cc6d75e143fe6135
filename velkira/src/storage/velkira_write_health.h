#pragma once
// VelkiraWriteHealth: whether the databases of the data folder take writes.
//
// The SQLite driver reports the outcome of every write it makes (a settings
// row set or removed, an entity row saved, deleted or cleared), so no writer
// can forget to: a failure with its cause, a success as such. The book keeps
// the failures that stand:
//
// - A failure of a table's write stands until a write to the same database
//   succeeds; then every failure of that database is cleared (its file takes
//   writes again).
// - A failure is news when its table had no standing failure, or one of
//   another cause. A failure of the same cause again is not: the operator
//   hears of a cause once, not at every write it spoils.
// - Errors that are not the database's (a value that could not be encoded, a
//   bad argument) are no news of the folder and are not booked.
//
// Listeners hear of every booked outcome on the main thread, right when the
// write's answer arrives, before its caller resumes. A caller that shows the
// failure itself (an editor's save) says so with answered(), so that whoever
// would tell it again knows it has been told.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/subscription.h"
#include "velkira/src/storage/velkira_write_cause.h"

struct VelkiraWriteFailure {
  std::string database;  // the database's file name, e.g. "tavrin_app.db"
  std::string table;     // the table, "velkira_settings" for the settings
  VelkiraWriteCause cause = VelkiraWriteCause::diskFull;

  bool operator==(const VelkiraWriteFailure&) const = default;
};

// The rules, without the process-wide state: what tests drive as a table.
class VelkiraWriteBook {
 public:
  // The outcome of one write to table of database: a success (no cause) or a
  // failure. True when the failure is news.
  bool record(const std::string& database, const std::string& table,
              std::optional<VelkiraWriteCause> cause);

  // The failures that stand, in the order their tables first failed.
  const std::vector<VelkiraWriteFailure>& failures() const { return failures_; }

 private:
  std::vector<VelkiraWriteFailure> failures_;
};

struct VelkiraWriteEvent {
  enum class Kind { succeeded, failed, answered };

  Kind kind = Kind::succeeded;
  std::string table;
  // The cause, for a failure.
  std::optional<VelkiraWriteCause> cause{};
  // A failure the operator has not heard of yet (VelkiraWriteBook::record).
  bool news = false;
};

class VelkiraWriteHealth {
 public:
  using Listener = std::function<void(const VelkiraWriteEvent&)>;

  // One write's outcome: error null for a success.
  static void report(const std::string& database, const std::string& table,
                     std::exception_ptr error);
  // The failure of the latest write to table went back to a caller that
  // tells the operator of it itself.
  static void answered(const std::string& table);

  static const std::vector<VelkiraWriteFailure>& failures();
  [[nodiscard]] static platform::Subscription listen(Listener listener);

  // Forgets every failure (listeners stay), for tests.
  static void resetForTesting();
};
