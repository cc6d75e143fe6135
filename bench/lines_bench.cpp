// How the lines screen keeps up with a busy switchboard: 50 lines on the fake
// engine, 1 000 registration and call updates (registering, registered, a call
// ringing, answered, ended) applied one by one to the real LinesScreen in a
// window, each followed by what the main loop does with it (microtasks, the
// history's writes, the layout). Printed per update: the time, and how many
// row widgets were made anew and how many were updated in place; beside it the
// same updates on a list that rebuilds every row on every change (same model,
// same row widget), measured in the same run. The ratio is the figure.
//
// Then, on a switchboard of 200 registered lines and 300 feature codes, the
// screens whose lists grow with it, each in a 1280x720 window: the lines
// board opened and searched, the line picker ("Llamar con") opened and
// searched, and the feature codes' screen opened on the general codes and on
// a central's. For each: the time to the first frame that shows the list (or
// a letter of the search to its frame) and the main loop's longest pause
// meanwhile (the longest gap between the beats of a 2 ms timer of high
// priority: what a key or a registration refresh waited).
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
#include "src/features/feature_codes/data/feature_codes_notifier.h"
#include "src/features/feature_codes/widgets/feature_codes_screen.h"
#include "src/features/history/data/call_history_notifier.h"
#include "src/features/lines/data/line_modes_repository.h"
#include "src/features/lines/presentation/lines_controller.h"
#include "src/features/lines/presentation/lines_screen_model.h"
#include "src/features/lines/presentation/show_details_notifier.h"
#include "src/features/lines/widgets/line_row.h"
#include "src/features/lines/widgets/lines_screen.h"
#include "src/features/outgoing/widgets/line_picker_content.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/support/test_lines.h"
#include "tests/support/ui/loop_pause.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_window.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"

using namespace tavrin;
using namespace testing_support;

namespace {

constexpr int kLines = 50;
constexpr int kManyLines = 200;
constexpr int kCodes = 300;
constexpr const char* kLineQuery = "línea 12";

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void iterate() {
  g_main_context_iteration(nullptr, TRUE);
  platform::drainMicrotasks();
}

// A window whose frames are counted: a frame is a paint of its frame clock,
// whichever part of it was drawn.
class Stage {
 public:
  Stage() {
    window_.set_default_size(1280, 720);
    window_.add(placeholder_);
    window_.show_all();
    clock_ = gdk_window_get_frame_clock(window_.get_window()->gobj());
    g_signal_connect(clock_, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer self) {
                       ++static_cast<Stage*>(self)->frames_;
                     }),
                     this);
    frameWhere([] { return true; });
  }
  ~Stage() {
    g_signal_handlers_disconnect_by_data(clock_, this);
    window_.remove();
  }
  void put(Gtk::Widget& w) {
    window_.remove();
    window_.add(w);
    w.show_all();
  }
  // Runs the loop until a frame after now has been drawn and when() holds then.
  bool frameWhere(const std::function<bool()>& when, int limitMs = 60000) {
    const auto give_up = Clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
      const int seen = frames_;
      while (frames_ == seen && Clock::now() < give_up) iterate();
      if (frames_ == seen) return false;
      if (when()) return true;
    }
  }

 private:
  Gtk::Window window_;
  Gtk::Box placeholder_;
  GdkFrameClock* clock_ = nullptr;
  int frames_ = 0;
};

template <typename W>
W* findWidget(Gtk::Widget& root, const std::function<bool(W&)>& which) {
  if (auto* w = dynamic_cast<W*>(&root); w && which(*w)) return w;
  if (auto* c = dynamic_cast<Gtk::Container*>(&root)) {
    for (Gtk::Widget* child : c->get_children()) {
      if (auto* w = findWidget<W>(*child, which)) return w;
    }
  }
  return nullptr;
}

struct Step {
  double ms = 0;
  double pauseMs = 0;
};

// A widget made and shown in the stage until its first frame where shown()
// holds.
template <typename W>
Step openIn(Stage& stage, std::unique_ptr<W>& widget,
            const std::function<std::unique_ptr<W>()>& make, const std::function<bool()>& shown) {
  LoopPauseMeter meter;
  const auto t0 = Clock::now();
  widget = make();
  stage.put(*widget);
  if (!stage.frameWhere(shown)) throw std::runtime_error("the list never showed");
  return {msSince(t0), meter.longestMs()};
}

// The query typed letter by letter into the entry, each letter until a frame
// where shown() holds; the time is per letter.
Step typeInto(Stage& stage, Gtk::Entry& entry, const std::function<bool()>& shown) {
  LoopPauseMeter meter;
  const auto t0 = Clock::now();
  const Glib::ustring query = kLineQuery;
  for (Glib::ustring::size_type i = 1; i <= query.size(); ++i) {
    entry.set_text(query.substr(0, i));
    if (!stage.frameWhere([] { return true; })) throw std::runtime_error("no frame");
  }
  if (!stage.frameWhere(shown)) throw std::runtime_error("the search never showed");
  return {msSince(t0) / static_cast<double>(query.size()), meter.longestMs()};
}

void print(const char* what, const Step& s) {
  std::printf("%-52s %9.1f ms, longest pause %7.1f ms\n", what, s.ms, s.pauseMs);
}

// The screens that list the switchboard's lines and codes, at 200 lines and
// 300 codes.
int atScale() {
  StorageTestEnv env;
  auto keyring = std::make_shared<MemorySecretStore>();
  auto engine = std::make_shared<FakeSipEngine>();
  platform::state::Container container;
  useEngine(container, engine);
  useKeyringOnly(container, keyring);
  std::vector<std::string> centrals;
  for (int k = 0; k < 4; ++k) {
    Central central;
    central.id = "pbx-" + std::to_string(k);
    central.name = "Sede " + std::to_string(k + 1);
    central.domain = "pbx" + std::to_string(k);
    awaitTask(container.notifier(centralsProvider).save(central));
    centrals.push_back(central.id);
  }
  awaitTask(container.notifier(callHistoryProvider).firstLoad());
  std::vector<SipAccountModel> lines;
  std::map<std::string, std::string> passwords;
  for (int i = 0; i < kManyLines; ++i) {
    const std::string id = "m" + std::to_string(i);
    std::vector<std::string> tags;
    if (i % 3 == 0) tags.push_back("Ventas");
    if (i % 4 == 1) tags.push_back("Soporte");
    lines.push_back(lineModel(id,
                              {.user = std::to_string(1001 + i),
                               .domain = "pbx" + std::to_string(i % 4),
                               .label = "Línea " + std::to_string(i + 1),
                               .tags = tags},
                              {.centralId = centrals[i % 4]}));
    passwords[id] = "pw";
  }
  if (!awaitTask(container.notifier(accountsProvider).import(lines, passwords, false))
           .isSuccess()) {
    std::fprintf(stderr, "lines_bench: the lines were not imported\n");
    return 1;
  }
  for (int i = 0; i < kManyLines; ++i) {
    engine->setRegistration("m" + std::to_string(i), RegistrationState::registered());
  }
  // General codes, then each central's own and some general ones changed there.
  std::vector<FeatureCode> codes;
  for (int i = 0; i < kCodes; ++i) {
    FeatureCode code;
    const int general = kCodes / 2;
    code.id = "code-" + std::to_string(i < general ? i : i - general);
    if (i >= general) {
      code.centralId = centrals[i % 4];
      if (i % 3 != 0) code.id = "own-" + std::to_string(i);
    }
    code.label = "Servicio " + std::to_string(i);
    code.code = "*" + std::to_string(10 + i) + (i % 5 == 0 ? "{}" : "");
    if (i % 5 == 0) code.argLabel = "Interno";
    code.kind = i % 7 == 0 ? FeatureCodeKind::inCall : FeatureCodeKind::dial;
    code.group = "Grupo " + std::to_string(i % 12);
    if (i % 4 == 0) code.description = "Lo que hace el servicio " + std::to_string(i);
    codes.push_back(std::move(code));
  }
  awaitTask(container.notifier(featureCodesProvider).import(codes, true));
  settleApp();

  std::printf("at %d registered lines and %d feature codes, window 1280x720:\n", kManyLines,
              kCodes);
  {
    Stage stage;
    std::unique_ptr<LinesScreen> screen;
    print("lines board: open to the frame with every line",
          openIn<LinesScreen>(
              stage, screen, [&] { return std::make_unique<LinesScreen>(container); },
              [&] { return screen->rowsShown() == std::size_t(kManyLines); }));
    Gtk::Entry* search = findWidget<Gtk::Entry>(*screen, [](Gtk::Entry& e) {
      return e.get_placeholder_text() == LinesScreenModel::kSearchHint;
    });
    if (!search) throw std::runtime_error("no search on the board");
    print("lines board: a letter of the search to its frame",
          typeInto(stage, *search, [&] { return screen->rowsShown() == 11; }));
    search->set_text("");
    stage.frameWhere([] { return true; });
    stage.put(*Gtk::make_managed<Gtk::Box>());
    screen.reset();
    settleApp();
  }
  {
    Stage stage;
    std::unique_ptr<LinePickerContent> picker;
    auto tiles = [&] {
      std::size_t n = 0;
      findWidget<Gtk::Button>(*picker, [&](Gtk::Button&) {
        ++n;
        return false;
      });
      return n;
    };
    print("line picker: open to the frame with every line",
          openIn<LinePickerContent>(
              stage, picker,
              [&] {
                return std::make_unique<LinePickerContent>(container, std::nullopt,
                                                           [](std::string) {});
              },
              [&] { return tiles() >= kManyLines; }));
    Gtk::Entry* search = findWidget<Gtk::Entry>(*picker, [](Gtk::Entry&) { return true; });
    if (!search) throw std::runtime_error("no search in the picker");
    print("line picker: a letter of the search to its frame",
          typeInto(stage, *search, [&] { return tiles() <= 12; }));
    stage.put(*Gtk::make_managed<Gtk::Box>());
    picker.reset();
    settleApp();
  }
  for (const std::optional<std::string>& level :
       {std::optional<std::string>(), std::optional<std::string>(centrals[1])}) {
    Stage stage;
    std::unique_ptr<FeatureCodesScreen> screen;
    print(level ? "feature codes: open on a central's codes"
                : "feature codes: open on the general codes",
          openIn<FeatureCodesScreen>(
              stage, screen, [&] { return std::make_unique<FeatureCodesScreen>(container, level); },
              [&] {
                std::size_t rows = 0;
                for (const auto& g : screen->state().groups) rows += g.rows.size();
                return rows > 0 && screen->rowsShown() == rows;
              }));
    stage.put(*Gtk::make_managed<Gtk::Box>());
    screen.reset();
    settleApp();
  }
  container.dispose();
  platform::drainMicrotasks();
  return 0;
}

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
  std::fflush(stdout);
  try {
    if (const int scale = atScale(); scale != 0) status = scale;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lines_bench: %s\n", e.what());
    status = 1;
  }
  return status;
}
