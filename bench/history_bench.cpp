// How the call history's start-up grows with its size: the time to load the
// stored entries through CallHistoryNotifier (the real table on a temporary
// SQLite file) and list them through the history's views, for 1 000 and for
// 10 000 entries, and the ratio of the two (10 would be linear growth).
//
//   build/bin/history_bench [runs]      (default 5 runs per size; the median counts)
#include <glib.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/async/main_context.h"
#include "platform/async/sql_worker.h"
#include "platform/state/container.h"
#include "src/app_paths.h"
#include "src/features/history/data/call_history_notifier.h"
#include "src/features/history/domain/history_view.h"
#include "velkira/src/config/velkira_config.h"
#include "velkira/src/data/drivers/sqlite/sqlite_factory_io.h"
#include "velkira/src/data/velkira_data.h"
#include "velkira/src/data/velkira_framework_link.h"

using namespace tavrin;

namespace {

template <typename T>
decltype(auto) wait(const platform::Task<T>& task) {
  platform::drainMicrotasks();
  while (!task.isDone()) {
    g_main_context_iteration(nullptr, TRUE);
    platform::drainMicrotasks();
  }
  return task.result();
}

void sql(sqlite3* db, const char* statement) {
  char* error = nullptr;
  if (sqlite3_exec(db, statement, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string text = error ? error : "?";
    sqlite3_free(error);
    throw std::runtime_error(text);
  }
}

CallLogEntry entryNumber(int i) {
  static const CallOutcome outcomes[] = {CallOutcome::answered, CallOutcome::missed,
                                         CallOutcome::rejected, CallOutcome::failed};
  const auto start =
      VelkiraDateTime::fromMillisecondsSinceEpoch(1'760'000'000'000LL + i * 60'000LL);
  const std::string user = std::to_string(2000 + i % 500);
  return CallLogEntry(
      CallLogEntry::makeId("lp-" + std::to_string(i), start), "acc-" + std::to_string(i % 12),
      i % 3 == 0 ? CallDirection::outgoing : CallDirection::incoming, outcomes[i % 4],
      "sip:" + user + "@pbx.example", user,
      i % 5 == 0 ? std::optional<std::string>("Cliente " + user) : std::nullopt, start,
      i % 4 == 0 ? 37 : 0, i % 4 == 2 ? std::optional<std::string>("603 Decline") : std::nullopt);
}

// The table holds exactly n entries, written in one transaction beside the
// data layer (which created the table with the first save).
void seed(const std::filesystem::path& file, int n) {
  auto clearing = VelkiraData::clear(CallLogEntry::tablePolicy());
  wait(clearing);
  auto first = entryNumber(0).save();
  wait(first);
  platform::SqlWorker::instance().drain(std::chrono::seconds(30));

  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) throw std::runtime_error("no database");
  sql(db, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO call_log (id, data, updated_at) VALUES (?, ?, ?)",
                     -1, &insert, nullptr);
  for (int i = 1; i < n; ++i) {
    CallLogEntry e = entryNumber(i);
    const std::string id = e.id();
    const std::string data = e.toJson().dump();
    const std::string updated = e.startedAt().toIso8601String();
    sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, data.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, updated.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sql(db, "COMMIT");
  sqlite3_close(db);
}

// One start of the history: a new container loads the table, then the list is
// filtered as the history screen does (missed or rejected calls, unseen ones).
double loadAndList(int expected) {
  const auto t0 = std::chrono::steady_clock::now();
  std::size_t listed = 0;
  {
    platform::state::Container container;
    auto& history = container.notifier(callHistoryProvider);
    wait(history.firstLoad());
    const auto& entries = container.read(callHistoryProvider);
    if (static_cast<int>(entries.size()) != expected) {
      throw std::runtime_error("loaded " + std::to_string(entries.size()) + " entries");
    }
    const HistoryRead read;
    const std::set<HistoryView> views{HistoryView::missed, HistoryView::rejected};
    for (const auto& e : entries) {
      if (matchesViews(views, read, e, nullptr)) ++listed;
    }
    container.dispose();
  }
  const auto t1 = std::chrono::steady_clock::now();
  if (listed == 0) throw std::runtime_error("nothing listed");
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  char pattern[] = "/tmp/tavrin-history-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::filesystem::path root = pattern;
  setenv("HOME", root.c_str(), 1);
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
  int status = 0;
  try {
    std::filesystem::create_directories(appDataDir());
    getVelkiraDatabaseFactory().setDatabasesPath(appDataDir());
    auto config = VelkiraConfig::loadFromAsset(TAVRIN_SOURCE_DIR);
    VelkiraFrameworkLink::publish(std::make_shared<VelkiraConfig>(wait(config)));
    const auto file = std::filesystem::path(appDataDir()) / CallLogEntry::kDatabaseName;

    std::vector<std::pair<int, double>> results;
    for (int n : {1000, 10000}) {
      seed(file, n);
      loadAndList(n);  // warms the file cache and the opened database
      std::vector<double> times;
      for (int r = 0; r < runs; ++r) times.push_back(loadAndList(n));
      results.emplace_back(n, median(times));
      std::printf("history load+list %6d entries: %9.2f ms (median of %d)\n", n,
                  results.back().second, runs);
    }
    std::printf("ratio 10000/1000: %.2f (10 is linear growth)\n",
                results[1].second / results[0].second);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "history_bench: %s\n", e.what());
    status = 1;
  }
  platform::SqlWorker::instance().drain(std::chrono::seconds(30));
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return status;
}
