#pragma once
// VelkiraDatabaseFactory: the database layer as the SQLite driver sees it: where
// databases opened by bare name live, and opening one on the SQL worker.
#include <string>

#include "platform/async/sql_worker.h"

class VelkiraDatabaseFactory {
 public:
  explicit VelkiraDatabaseFactory(platform::SqlWorker& worker) : worker_(worker) {}

  // The folder of databases opened by bare name; the entry sets it to the data
  // directory before the framework starts. Main thread only.
  void setDatabasesPath(std::string path) { worker_.setDatabasesPath(std::move(path)); }
  // The path set, else defaultDatabasesFolder() under the working directory.
  std::string getDatabasesPath() const { return worker_.databasesPath(); }

  // Where the layer keeps databases while no path is set, relative to the working
  // directory. Earlier versions of the program left their databases there.
  static const char* defaultDatabasesFolder() {
    return platform::SqlWorker::kDefaultDatabasesFolder;
  }

  // Queues the open and returns the handle at once (see SqlWorker::open).
  platform::SqlDatabase openDatabase(std::string path, platform::SqlOpenOptions options) {
    return worker_.open(std::move(path), std::move(options));
  }

 private:
  platform::SqlWorker& worker_;
};
