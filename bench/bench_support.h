#pragma once
// What the benchmarks share: driving the main loop, waiting on a task,
// SQL beside the data layer, the resident set, and a process's own home.
#include <glib.h>
#include <gtkmm.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/async/main_context.h"
#include "platform/async/task.h"
#include "src/app_paths.h"
#include "velkira/src/config/velkira_config.h"
#include "velkira/src/data/drivers/sqlite/sqlite_factory_io.h"
#include "velkira/src/data/velkira_framework_link.h"

namespace bench_support {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// One turn of the main loop, then the microtasks it queued.
inline void iterate() {
  g_main_context_iteration(nullptr, TRUE);
  platform::drainMicrotasks();
}

template <typename T>
decltype(auto) wait(const platform::Task<T>& task) {
  platform::drainMicrotasks();
  while (!task.isDone()) iterate();
  return task.result();
}

inline void sql(sqlite3* db, const char* statement) {
  char* error = nullptr;
  if (sqlite3_exec(db, statement, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string text = error ? error : "?";
    sqlite3_free(error);
    throw std::runtime_error(text);
  }
}

struct SeedRow {
  std::string id, data, updatedAt;
};

// Rows [from, to) of an entity table, written in one transaction beside the
// data layer (which made the table with its first save), after emptying the
// table when asked.
inline void writeRows(const std::filesystem::path& file, const std::string& table, int from, int to,
                      const std::function<SeedRow(int)>& rowOf, bool emptyFirst) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) throw std::runtime_error("no database");
  sql(db, "BEGIN");
  if (emptyFirst) sql(db, ("DELETE FROM " + table).c_str());
  sqlite3_stmt* insert = nullptr;
  const std::string text =
      "INSERT OR REPLACE INTO " + table + " (id, data, updated_at) VALUES (?, ?, ?)";
  sqlite3_prepare_v2(db, text.c_str(), -1, &insert, nullptr);
  for (int i = from; i < to; ++i) {
    const SeedRow row = rowOf(i);
    sqlite3_bind_text(insert, 1, row.id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, row.data.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, row.updatedAt.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sql(db, "COMMIT");
  sqlite3_close(db);
}

inline long residentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

inline Gtk::SearchEntry* searchOf(Gtk::Widget& root) {
  if (auto* s = dynamic_cast<Gtk::SearchEntry*>(&root)) return s;
  if (auto* c = dynamic_cast<Gtk::Container*>(&root)) {
    for (Gtk::Widget* child : c->get_children()) {
      if (auto* s = searchOf(*child)) return s;
    }
  }
  return nullptr;
}

// The process's data and state under root, with the configuration loaded.
inline void useHome(const std::filesystem::path& root) {
  setenv("HOME", root.c_str(), 1);
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
  std::filesystem::create_directories(tavrin::appDataDir());
  getVelkiraDatabaseFactory().setDatabasesPath(tavrin::appDataDir());
  auto config = VelkiraConfig::loadFromAsset(TAVRIN_SOURCE_DIR);
  VelkiraFrameworkLink::publish(std::make_shared<VelkiraConfig>(wait(config)));
}

}  // namespace bench_support
