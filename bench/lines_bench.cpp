// How the lines screen keeps up with a busy switchboard: 50 lines on the fake
// engine, 1 000 registration and call updates (registering, registered, a call
// ringing, answered, ended) applied one by one to the real LinesScreen in a
// window, each followed by what the main loop does with it (microtasks, the
// history's writes, the layout). Printed per update: the time, and how many
// row widgets were made anew and how many were updated in place; beside it the
// same updates on a list that rebuilds every row on every change (same model,
// same row widget), measured in the same run. The ratio is the figure.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/lines_bench [updates]
#include <gtkmm.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "platform/async/main_context.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/autoanswer/data/auto_answer_repository.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/history/data/call_history_notifier.h"
#include "src/features/lines/data/line_modes_repository.h"
#include "src/features/lines/presentation/lines_controller.h"
#include "src/features/lines/presentation/lines_screen_model.h"
#include "src/features/lines/presentation/show_details_notifier.h"
#include "src/features/lines/widgets/line_row.h"
#include "src/features/lines/widgets/lines_screen.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/support/test_lines.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_window.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"

using namespace tavrin;
using namespace testing_support;

namespace {

constexpr int kLines = 50;

// The peer: the same rows from the same model, every one made anew whenever
// anything the screen shows changes.
class FullRebuildList : public Gtk::ScrolledWindow {
 public:
  explicit FullRebuildList(platform::state::Container& c)
      : model_(std::make_shared<LinesScreenModel>(c)), scope_(c) {
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    add(list_);
    const auto queue = [this](const auto&) { queueRefresh(); };
    scope_.watch(lineStatusesProvider, queue);
    scope_.watch(visibleLinesProvider, queue);
    scope_.watch(showLineDetailsProvider, queue);
    scope_.watch(visibleLineActionsProvider, queue);
    scope_.watch(centralsProvider, queue);
    scope_.watch(lineModesProvider, queue);
    scope_.watch(autoAnswerProvider, queue);
    queued_ = false;
    refresh();
  }
  int rowsMade() const { return made_; }

 private:
  void queueRefresh() {
    if (queued_) return;
    queued_ = true;
    scope_.defer([this] { refresh(); });
  }
  void refresh() {
    queued_ = false;
    LinesScreenView view = model_->present();
    if (view == last_ && made_ > 0) return;
    for (auto& r : rows_) list_.remove(*r);
    rows_.clear();
    for (const LineRowView& r : view.rows) {
      rows_.push_back(std::make_unique<LineRow>(r, LineRow::Handlers{}));
      list_.pack_start(*rows_.back(), false, false);
      rows_.back()->show();
      ++made_;
    }
    last_ = std::move(view);
  }

  std::shared_ptr<LinesScreenModel> model_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 2};
  std::vector<std::unique_ptr<LineRow>> rows_;
  LinesScreenView last_;
  bool queued_ = false;
  int made_ = 0;
  VelkiraElementScope scope_;  // last
};

struct Phase {
  std::vector<double> ms;  // per update
  double made = 0;         // row widgets made anew, per update
  double updated = 0;      // rows updated in place, per update (keyed screen only)
};

// Update number i: cycles of five on one line at a time (the next line each
// cycle): registering, registered, a call rings, it is answered, it ends.
class Updates {
 public:
  explicit Updates(FakeSipEngine& engine) : engine_(engine) {}
  void apply(int i) {
    const int cycle = i / 5;
    const std::string line = "l" + std::to_string((cycle * 7) % kLines);
    switch (i % 5) {
      case 0:
        engine_.setRegistration(line, RegistrationState::registering());
        break;
      case 1:
        engine_.setRegistration(line, RegistrationState::registered());
        break;
      case 2:
        calls_[line] =
            engine_.incomingCall(line, "sip:" + std::to_string(300 + cycle % 90) + "@pbx").id;
        break;
      case 3:
        engine_.connect(calls_[line]);
        break;
      case 4:
        engine_.endCall(calls_[line]);
        calls_.erase(line);
        break;
    }
  }

 private:
  FakeSipEngine& engine_;
  std::map<std::string, std::string> calls_;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double mean(const std::vector<double>& v) {
  return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

Phase run(UiWindow& window, Updates& updates, int& next, int n, const std::function<int()>& made,
          const std::function<int()>& updated) {
  // A short warm-up in the same window: fonts, styles and caches are ready.
  for (int i = 0; i < 25; ++i) {
    updates.apply(next++);
    settleApp();
    window.settle();
  }
  Phase p;
  const int made0 = made();
  const int updated0 = updated();
  for (int i = 0; i < n; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    updates.apply(next++);
    settleApp();
    window.settle();
    const auto t1 = std::chrono::steady_clock::now();
    p.ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  p.made = static_cast<double>(made() - made0) / n;
  p.updated = static_cast<double>(updated() - updated0) / n;
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::max(5, atoi(argv[1])) : 1000;
  if (!ensureUi()) {
    std::fprintf(stderr, "lines_bench: no display (run under xvfb-run)\n");
    return 1;
  }
  int status = 0;
  {
    StorageTestEnv env;
    auto keyring = std::make_shared<MemorySecretStore>();
    auto engine = std::make_shared<FakeSipEngine>();
    platform::state::Container container;
    useEngine(container, engine);
    useKeyringOnly(container, keyring);
    Central north;
    north.id = "pbx-n";
    north.name = "Sede Norte";
    north.domain = "pbx";
    awaitTask(container.notifier(centralsProvider).save(north));
    awaitTask(container.notifier(callHistoryProvider).firstLoad());
    std::vector<SipAccountModel> lines;
    std::map<std::string, std::string> passwords;
    for (int i = 0; i < kLines; ++i) {
      const std::string id = "l" + std::to_string(i);
      std::vector<std::string> tags;
      if (i % 3 == 0) tags.push_back("Ventas");
      if (i % 4 == 1) tags.push_back("Soporte");
      lines.push_back(lineModel(id,
                                {.user = std::to_string(201 + i),
                                 .label = "Línea " + std::to_string(i + 1),
                                 .tags = tags},
                                {.centralId = "pbx-n"}));
      passwords[id] = "pw";
    }
    if (!awaitTask(container.notifier(accountsProvider).import(lines, passwords, false))
             .isSuccess()) {
      std::fprintf(stderr, "lines_bench: the lines were not imported\n");
      return 1;
    }
    for (int i = 0; i < kLines; ++i) {
      engine->setRegistration("l" + std::to_string(i), RegistrationState::registered());
    }
    settleApp();
    Updates updates(*engine);
    int next = 0;

    Phase keyed, full;
    {
      UiWindow window(1280, 720);
      LinesScreen screen(container);
      window.show(screen);
      settleApp();
      window.settle();
      keyed = run(
          window, updates, next, n, [&] { return screen.rowsMade(); },
          [&] { return screen.rowsUpdated(); });
      window.window().remove();
    }
    settleApp();
    {
      UiWindow window(1280, 720);
      FullRebuildList list(container);
      window.show(list);
      settleApp();
      window.settle();
      full = run(
          window, updates, next, n, [&] { return list.rowsMade(); }, [&] { return 0; });
      window.window().remove();
    }
    settleApp();

    std::printf("lines_bench: %d lines, %d registration and call updates, window 1280x720\n",
                kLines, n);
    std::printf("%-30s %12s %12s %14s %16s\n", "", "mean ms/upd", "median ms", "rows made/upd",
                "rows updated/upd");
    std::printf("%-30s %12.3f %12.3f %14.2f %16.2f\n", "LinesScreen (rows by line id)",
                mean(keyed.ms), median(keyed.ms), keyed.made, keyed.updated);
    std::printf("%-30s %12.3f %12.3f %14.2f %16s\n", "full rebuild of every row", mean(full.ms),
                median(full.ms), full.made, "-");
    std::printf("ratio full rebuild / LinesScreen: %.2f (mean), %.2f (median)\n",
                mean(full.ms) / mean(keyed.ms), median(full.ms) / median(keyed.ms));
    if (keyed.made > 0.0) status = 2;  // rows must be kept, not made again
    container.dispose();
    platform::drainMicrotasks();
  }
  return status;
}
