/*
 * Checks the names when a policy is built, so that code holding a policy can put its table name
 * into SQL text without checking it again.
 */
#include "velkira/src/data/storage_policy.h"

#include <stdexcept>

#include "velkira/src/config/database_name.h"

StoragePolicy::StoragePolicy(StorageStrategy strategy, StorageDriverType localDriver,
                             RemoteSyncType remoteDriver, std::string tableName,
                             std::int64_t retentionDays, std::optional<std::string> databaseName)
    : strategy_(strategy),
      localDriver_(localDriver),
      remoteDriver_(remoteDriver),
      tableName_(std::move(tableName)),
      retentionDays_(retentionDays),
      databaseName_(std::move(databaseName)) {
  // The checks read the members, since the parameters have been moved from by now.
  if (!isPlainIdentifier(tableName_)) {
    throw std::invalid_argument("StoragePolicy: the table name \"" + tableName_ +
                                "\" is not a plain identifier (letters, digits, underscores)");
  }
  // An absent or empty database name skips this check and is kept as given.
  if (databaseName_ && !databaseName_->empty() && !isValidDatabaseName(*databaseName_)) {
    throw std::invalid_argument("StoragePolicy: \"" + *databaseName_ +
                                "\" is not a permitted database name");
  }
}

bool StoragePolicy::isPlainIdentifier(const std::string& name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    // A digit is refused only in first place: "t1" passes, "1t" does not. A non-ASCII byte matches
    // neither range and is refused too.
    if (!letter && !(digit && i > 0)) return false;
  }
  return true;
}
