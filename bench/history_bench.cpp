// How the call history's start-up grows with its size, for 1 000 and for
// 10 000 entries stored in the real table on a temporary SQLite file, with the
// ratio of the two (10 would be linear growth):
//  - load: CallHistoryNotifier reads the table (and the main loop's longest
//    pause meanwhile), then the entries are listed through the history's
//    views (the bench's own loop, outside the main loop);
//  - open: the history screen in a window, from a new container to its first
//    drawn frame showing rows, and the memory it took (resident set growth).
//    Each opening runs in a fresh process so that one size's memory does not
//    serve the next; it needs a display (xvfb-run -a build/bin/history_bench);
//  - search: a query typed letter by letter into the screen's search, each
//    letter until the next frame.
// The main loop's longest pause is the longest gap between the beats of a
// 2 ms timer of high priority: what a key or a registration refresh waited.
//
//   build/bin/history_bench [runs]      (default 5 runs per size; the median counts)
#include <glib.h>
#include <gtkmm.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/async/main_context.h"
#include "platform/async/sql_worker.h"
#include "platform/state/container.h"
#include "src/app_paths.h"
#include "src/features/account/data/account_repository.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/history/data/call_history_notifier.h"
#include "src/features/history/domain/history_view.h"
#include "src/features/history/widgets/history_screen.h"
#include "tests/support/ui/loop_pause.h"
#include "velkira/src/config/velkira_config.h"
#include "velkira/src/data/drivers/sqlite/sqlite_factory_io.h"
#include "velkira/src/data/velkira_data.h"
#include "velkira/src/data/velkira_framework_link.h"
#include "velkira/src/ui/theme/velkira_theme.h"
#include "velkira/src/ui/theme/velkira_theme_provider.h"

using namespace tavrin;

namespace {

using namespace bench_support;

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
  writeRows(
      file, "call_log", 1, n,
      [](int i) {
        const CallLogEntry e = entryNumber(i);
        return SeedRow{e.id(), e.toJson().dump(), e.startedAt().toIso8601String()};
      },
      false);
}

struct Loading {
  double ms = 0;       // load and listing
  double loadMs = 0;   // the load alone
  double pauseMs = 0;  // the main loop's longest pause during the load
};

// One start of the history: a new container loads the table, then the list is
// filtered as the history screen does (missed or rejected calls, unseen ones).
Loading loadAndList(int expected) {
  Loading out;
  const auto t0 = std::chrono::steady_clock::now();
  std::size_t listed = 0;
  {
    platform::state::Container container;
    testing_support::LoopPauseMeter meter;
    auto& history = container.notifier(callHistoryProvider);
    wait(history.firstLoad());
    out.pauseMs = meter.longestMs();
    out.loadMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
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
  out.ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
  return out;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Opening {
  double ms = 0;
  long kib = 0;
  std::size_t rows = 0;
  double pauseMs = 0;      // the main loop's longest pause while opening
  double typeMs = 0;       // a letter of the search to its frame
  double typePauseMs = 0;  // the longest pause while the search is typed
};

constexpr const char* kQuery = "cliente 24";

// One opening of the screen on the stored entries: the time from a new
// container to the first frame drawn after the rows are in, and the growth of
// the resident set by then.
Opening openScreen(int expected) {
  Opening out;
  const long before = residentKiB();
  auto meter = std::make_unique<testing_support::LoopPauseMeter>();
  const auto t0 = std::chrono::steady_clock::now();
  platform::state::Container container;
  auto keyring = std::make_shared<MemorySecretStore>();
  container.overrideWith(accountRepositoryProvider, [keyring](platform::state::Ref&) {
    return AccountRepository::create(
        keyring, nullptr, [] { return platform::Task<bool>::ready(false); },
        [](bool) { return platform::Task<void>::ready(); });
  });
  bool drawn = false;
  int frames = 0;
  {
    Gtk::Window window;
    window.set_default_size(1280, 720);
    auto screen = std::make_unique<HistoryScreen>(container);
    window.add(*screen);
    screen->signal_draw().connect(
        [&](const Cairo::RefPtr<Cairo::Context>&) {
          if (!drawn && screen->state().rows.size() == static_cast<std::size_t>(expected) &&
              screen->builtRows() > 0) {
            drawn = true;
            out.ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count();
            out.kib = residentKiB() - before;
            out.rows = screen->builtRows();
            out.pauseMs = meter->longestMs();
          }
          ++frames;
          return false;
        },
        true);
    window.show_all();
    const auto give_up = t0 + std::chrono::seconds(60);
    while (!drawn && std::chrono::steady_clock::now() < give_up) {
      g_main_context_iteration(nullptr, TRUE);
      platform::drainMicrotasks();
    }
    if (drawn) {
      // The search, a letter at a time, each until the screen's next frame.
      Gtk::SearchEntry* search = searchOf(*screen);
      if (!search) throw std::runtime_error("no search field");
      meter = std::make_unique<testing_support::LoopPauseMeter>();
      const auto t1 = std::chrono::steady_clock::now();
      const Glib::ustring query = kQuery;
      for (Glib::ustring::size_type i = 1; i <= query.size(); ++i) {
        search->set_text(query.substr(0, i));
        const int seen = frames;
        while (frames == seen && std::chrono::steady_clock::now() < give_up) {
          g_main_context_iteration(nullptr, TRUE);
          platform::drainMicrotasks();
        }
      }
      out.typeMs =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t1).count() /
          static_cast<double>(query.size());
      out.typePauseMs = meter->longestMs();
      if (screen->state().rows.empty()) throw std::runtime_error("the search found nothing");
    }
    window.remove();
    screen.reset();
  }
  container.dispose();
  if (!drawn) throw std::runtime_error("the screen never showed its rows");
  return out;
}

// The child process of one opening: prints "ms kib rows pause typeMs typePause".
int openChild(int n, int runs) {
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "history_bench: no display (run under xvfb-run -a)\n");
    return 2;
  }
  Gtk::Main::init_gtkmm_internals();
  VelkiraThemeProvider::apply(
      VelkiraTheme::build(VelkiraBrightness::light, 0xFF3C80B4, VelkiraColor(0xFF65A6D4)));
  // The first opening's memory is the honest one (later ones reuse freed
  // pages); it also warms the file cache, the database and the fonts, so the
  // time is the median of the later ones.
  const Opening first = openScreen(n);
  std::vector<double> times, pauses, typing, typePauses;
  for (int r = 0; r < runs; ++r) {
    const Opening o = openScreen(n);
    times.push_back(o.ms);
    pauses.push_back(o.pauseMs);
    typing.push_back(o.typeMs);
    typePauses.push_back(o.typePauseMs);
  }
  // The pauses: the worst of the runs, the first's included (a cold start).
  pauses.push_back(first.pauseMs);
  typePauses.push_back(first.typePauseMs);
  std::printf("%f %ld %zu %f %f %f\n", median(times), first.kib, first.rows,
              *std::max_element(pauses.begin(), pauses.end()), median(typing),
              *std::max_element(typePauses.begin(), typePauses.end()));
  return 0;
}

}  // namespace

// Runs this program again as "--open n runs root" and reads its line.
std::optional<Opening> openInChild(const char* self, int n, int runs,
                                   const std::filesystem::path& root) {
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    const std::string ns = std::to_string(n), rs = std::to_string(runs);
    execl(self, self, "--open", ns.c_str(), rs.c_str(), root.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buffer[256];
  ssize_t got;
  while ((got = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, got);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  Opening o;
  if (std::sscanf(text.c_str(), "%lf %ld %zu %lf %lf %lf", &o.ms, &o.kib, &o.rows, &o.pauseMs,
                  &o.typeMs, &o.typePauseMs) != 6)
    return std::nullopt;
  return o;
}

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--open") {
    try {
      useHome(argv[4]);
      const int status = openChild(atoi(argv[2]), std::max(1, atoi(argv[3])));
      platform::SqlWorker::instance().drain(std::chrono::seconds(30));
      return status;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "history_bench: %s\n", e.what());
      return 1;
    }
  }
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  char pattern[] = "/tmp/tavrin-history-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::filesystem::path root = pattern;
  int status = 0;
  try {
    useHome(root);
    const auto file = std::filesystem::path(appDataDir()) / CallLogEntry::kDatabaseName;

    std::vector<std::pair<int, double>> results;
    std::vector<std::optional<Opening>> openings;
    for (int n : {1000, 10000}) {
      seed(file, n);
      loadAndList(n);  // warms the file cache and the opened database
      std::vector<double> times, loads;
      double pause = 0;
      for (int r = 0; r < runs; ++r) {
        const Loading l = loadAndList(n);
        times.push_back(l.ms);
        loads.push_back(l.loadMs);
        pause = std::max(pause, l.pauseMs);
      }
      results.emplace_back(n, median(times));
      std::printf(
          "history load+list   %6d entries: %9.2f ms (median of %d); the load alone %.2f ms, "
          "longest main-loop pause %.1f ms\n",
          n, results.back().second, runs, median(loads), pause);
      std::fflush(stdout);
      openings.push_back(openInChild(argv[0], n, runs, root));
      if (const auto& o = openings.back()) {
        std::printf(
            "history screen open %6d entries: %9.2f ms to the first frame, %ld KiB, "
            "%zu rows built, longest pause %.1f ms\n",
            n, o->ms, o->kib, o->rows, o->pauseMs);
        std::printf(
            "history search      %6d entries: %9.2f ms a letter to its frame, longest pause "
            "%.1f ms (\"%s\" typed)\n",
            n, o->typeMs, o->typePauseMs, kQuery);
      } else {
        std::printf("history screen open %6d entries: not measured (no display?)\n", n);
      }
      std::fflush(stdout);
    }
    std::printf("ratio 10000/1000 load+list: %.2f (10 is linear growth)\n",
                results[1].second / results[0].second);
    if (openings[0] && openings[1]) {
      std::printf("ratio 10000/1000 screen open: time %.2f, memory %.2f\n",
                  openings[1]->ms / openings[0]->ms,
                  static_cast<double>(openings[1]->kib) / std::max(1L, openings[0]->kib));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "history_bench: %s\n", e.what());
    status = 1;
  }
  platform::SqlWorker::instance().drain(std::chrono::seconds(30));
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return status;
}
