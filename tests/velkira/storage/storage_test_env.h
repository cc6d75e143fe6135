#pragma once
// The storage layer on a temporary data directory: the databases path points into a
// TempHome, the framework counts as started with the application's storage
// strategies (localOnly -> tavrin_app.db, forSettings -> tavrin_settings.db), and the
// statics of the settings store and the data layer are fresh. restart() simulates the
// next run of the program on the same files.
#include <glib.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/async/main_context.h"
#include "tests/support/test_paths.h"
#include "platform/async/sql_worker.h"
#include "platform/core/debug.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/temp_home.h"
#include "velkira/src/config/velkira_config.h"
#include "velkira/src/config/velkira_storage_config.h"
#include "velkira/src/data/drivers/sqlite/sqlite_factory_io.h"
#include "velkira/src/data/velkira_data.h"
#include "velkira/src/data/velkira_framework_link.h"
#include "velkira/src/storage/velkira_storage.h"
#include "velkira/src/storage/velkira_write_health.h"

namespace testing_support {

class StorageTestEnv {
 public:
  explicit StorageTestEnv(bool started = true) {
    dataDir = home.root() / "data" / "tavrin_connect";
    std::filesystem::create_directories(dataDir);
    getVelkiraDatabaseFactory().setDatabasesPath(dataDir.string());
    resetStatics();
    if (started) startFramework();
  }
  ~StorageTestEnv() {
    settle();
    resetStatics();
    settle();
    VelkiraFrameworkLink::reset();
    getVelkiraDatabaseFactory().setDatabasesPath("");
  }
  StorageTestEnv(const StorageTestEnv&) = delete;
  StorageTestEnv& operator=(const StorageTestEnv&) = delete;

  // The application's configuration: the built-in document with the application's
  // asset from the source tree (read once per process).
  static const VelkiraConfig& appConfig() {
    static const VelkiraConfig config = [] {
      auto load = VelkiraConfig::loadFromAsset(testing_support::sourceDir());
      return awaitTask(load);
    }();
    return config;
  }

  // The application's configuration with another storage section.
  static std::shared_ptr<const VelkiraConfig> withStorage(VelkiraStorageConfig storage) {
    auto config = std::make_shared<VelkiraConfig>(appConfig());
    config->storage = std::move(storage);
    return config;
  }

  void startFramework() {
    VelkiraFrameworkLink::publish(std::make_shared<VelkiraConfig>(appConfig()));
  }
  // nullptr: initialised without a configuration.
  void startFramework(std::shared_ptr<const VelkiraConfig> config) {
    VelkiraFrameworkLink::publish(std::move(config));
  }

  // Waits for every queued statement and lets its completion land on the main loop.
  static void settle() {
    platform::SqlWorker::instance().drain(std::chrono::seconds(30));
    for (int i = 0; i < 1000 && g_main_context_pending(nullptr); ++i) {
      g_main_context_iteration(nullptr, FALSE);
      platform::drainMicrotasks();
    }
    platform::drainMicrotasks();
  }

  // The next run: nothing in memory, new drivers that open the files again.
  void restart() {
    settle();
    resetStatics();
    settle();
  }

  static void resetStatics() {
    VelkiraStorage::resetForTesting();
    VelkiraData::resetForTesting();
    VelkiraWriteHealth::resetForTesting();
  }

  std::filesystem::path db(const std::string& name) const { return dataDir / name; }

  // Rows of a query on a database file, through a connection of its own; every
  // value as text ("NULL" for null).
  static std::vector<std::vector<std::string>> query(const std::filesystem::path& file,
                                                     const std::string& sql) {
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      sqlite3_close(raw);
      throw std::runtime_error("cannot open " + file.string());
    }
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      std::string error = sqlite3_errmsg(raw);
      sqlite3_close(raw);
      throw std::runtime_error(error);
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const auto* text = sqlite3_column_text(st, c);
        row.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    sqlite3_close(raw);
    return rows;
  }

  TempHome home;
  std::filesystem::path dataDir;
};

// Collects debug lines while in scope.
class DebugCapture {
 public:
  DebugCapture() {
    previous_ = platform::setDebugSink([this](const std::string& line) { lines.push_back(line); });
  }
  ~DebugCapture() { platform::setDebugSink(previous_); }
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  std::vector<std::string> lines;

 private:
  platform::TextSink previous_;
};

}  // namespace testing_support
