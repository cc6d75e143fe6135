// How the address book holds up as the directory grows, for 1 000, 10 000
// and 35 000 contacts (the largest backup the import takes) against an empty
// directory, each measured in a fresh process on a temporary SQLite file
// with the Agenda in a 1280x720 window:
//  - import: ContactsNotifier::import of the contacts into an empty table
//    while the Agenda is shown, until its list shows them all in a frame;
//  - open: from a new container (the table read) to the Agenda's first frame
//    whose list shows every stored contact;
//  - search: a query typed letter by letter into the Agenda's search, each
//    letter until the next frame;
//  - the main loop's longest pause during each (the longest gap between the
//    beats of a 2 ms timer of high priority: what a registration refresh or
//    a key would have waited), and the growth of the resident set.
// A step that does not finish within the time limit is reported as such
// (the process is ended).
//
//   xvfb-run -a build/bin/contacts_bench [limit-seconds]   (default 120)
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
#include <optional>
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
#include "src/features/contacts/data/contacts_notifier.h"
#include "src/features/contacts/widgets/contacts_screen.h"
#include "tests/support/ui/loop_pause.h"
#include "velkira/src/config/velkira_config.h"
#include "velkira/src/data/drivers/sqlite/sqlite_factory_io.h"
#include "velkira/src/data/velkira_data.h"
#include "velkira/src/data/velkira_framework_link.h"
#include "velkira/src/ui/theme/velkira_theme.h"
#include "velkira/src/ui/theme/velkira_theme_provider.h"

using namespace tavrin;
using namespace bench_support;

namespace {

constexpr const char* kQuery = "garcía 12";

// A directory as a company's: surnames, names and extensions, some with a
// note or a ringtone of their own.
Contact contactNumber(int i) {
  static const char* const first[] = {"Ana",   "Bruno", "Carla", "Diego", "Elena", "Fabián",
                                      "Gabi",  "Hugo",  "Inés",  "Juan",  "Karen", "Lucas",
                                      "María", "Nora",  "Óscar", "Paula", "Rocío", "Sergio"};
  static const char* const last[] = {"García",    "Martínez", "López",  "González", "Pérez",
                                     "Rodríguez", "Sánchez",  "Romero", "Díaz",     "Álvarez",
                                     "Torres",    "Ruiz",     "Flores", "Acosta",   "Benítez"};
  const std::string name =
      std::string(last[i % 15]) + " " + first[(i / 15) % 18] + " " + std::to_string(i);
  return Contact("ct-" + std::to_string(1'700'000'000'000'000LL + i), name,
                 std::to_string(2000 + i),
                 i % 7 == 0 ? std::optional<std::string>("acc-1") : std::nullopt,
                 i % 11 == 0 ? std::optional<std::string>("Interno de guardia") : std::nullopt,
                 i % 13 == 0 ? std::optional<std::string>("builtin:campana.wav") : std::nullopt);
}

std::vector<Contact> directory(int n) {
  std::vector<Contact> out;
  out.reserve(n);
  for (int i = 0; i < n; ++i) out.push_back(contactNumber(i));
  return out;
}

// The table holds exactly n contacts, written in one transaction beside the
// data layer (which created the table with the first save).
void seed(int n) {
  auto clearing = VelkiraData::clear(Contact::tablePolicy());
  wait(clearing);
  auto first = Contact("ct-seed", "x", "1").save();
  wait(first);
  platform::SqlWorker::instance().drain(std::chrono::seconds(30));
  const auto file = std::filesystem::path(appDataDir()) / Contact::kDatabaseName;
  writeRows(
      file, "contacts", 0, n,
      [](int i) {
        const Contact c = contactNumber(i);
        return SeedRow{c.id(), c.toJson().dump(), c.updatedAt().toIso8601String()};
      },
      true);
}

void overrideKeyring(platform::state::Container& container) {
  auto keyring = std::make_shared<MemorySecretStore>();
  container.overrideWith(accountRepositoryProvider, [keyring](platform::state::Ref&) {
    return AccountRepository::create(
        keyring, nullptr, [] { return platform::Task<bool>::ready(false); },
        [](bool) { return platform::Task<void>::ready(); });
  });
}

// The Agenda in a window, counting its frames.
struct Agenda {
  explicit Agenda(platform::state::Container& c) : screen(std::make_unique<ContactsScreen>(c)) {
    window.set_default_size(1280, 720);
    window.add(*screen);
    window.show_all();
    // A frame is a paint of the window's frame clock, whichever part of it
    // was drawn.
    GdkFrameClock* clock = gdk_window_get_frame_clock(window.get_window()->gobj());
    g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer self) {
                       ++static_cast<Agenda*>(self)->frames;
                     }),
                     this);
    clock_ = clock;
  }
  ~Agenda() {
    g_signal_handlers_disconnect_by_data(clock_, this);
    window.remove();
    screen.reset();
  }
  // Runs the loop until a frame after now has been drawn and when() holds then.
  bool frameWhere(const std::function<bool()>& when, int limitMs = 600000) {
    const auto give_up = Clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
      const int seen = frames;
      while (frames == seen && Clock::now() < give_up) iterate();
      if (frames == seen) return false;
      if (when()) return true;
    }
  }
  Gtk::Window window;
  std::unique_ptr<ContactsScreen> screen;
  int frames = 0;
  GdkFrameClock* clock_ = nullptr;
};

void prepareGtk() {
  if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("no display (xvfb-run -a)");
  Gtk::Main::init_gtkmm_internals();
  VelkiraThemeProvider::apply(
      VelkiraTheme::build(VelkiraBrightness::light, 0xFF3C80B4, VelkiraColor(0xFF65A6D4)));
}

// Prints "importMs pauseMs kib".
int importChild(int n) {
  prepareGtk();
  {
    auto clearing = VelkiraData::clear(Contact::tablePolicy());
    wait(clearing);
  }
  std::vector<Contact> contacts = directory(n);
  platform::state::Container container;
  overrideKeyring(container);
  Agenda agenda(container);
  wait(container.notifier(contactsProvider).firstLoad());
  agenda.frameWhere([] { return true; });
  const long before = residentKiB();
  testing_support::LoopPauseMeter meter;
  const auto t0 = Clock::now();
  auto importing = container.notifier(contactsProvider).import(std::move(contacts), false);
  wait(importing);
  if (!importing.result().isSuccess()) throw std::runtime_error("the import failed");
  if (!agenda.frameWhere([&] { return agenda.screen->shownRows() == std::size_t(n); }))
    throw std::runtime_error("no frame after the import");
  const double ms = msSince(t0);
  std::printf("%f %f %ld\n", ms, meter.longestMs(), residentKiB() - before);
  return 0;
}

// Prints "openMs openPauseMs kib typeMs typePauseMs".
int openChild(int n) {
  prepareGtk();
  const long before = residentKiB();
  double openMs = 0, openPause = 0, typeMs = 0, typePause = 0;
  long kib = 0;
  {
    testing_support::LoopPauseMeter meter;
    const auto t0 = Clock::now();
    platform::state::Container container;
    overrideKeyring(container);
    Agenda agenda(container);
    if (!agenda.frameWhere([&] { return agenda.screen->shownRows() == std::size_t(n); }))
      throw std::runtime_error("the Agenda never showed its contacts");
    openMs = msSince(t0);
    openPause = meter.longestMs();
    kib = residentKiB() - before;

    Gtk::SearchEntry* search = searchOf(*agenda.screen);
    if (!search) throw std::runtime_error("no search field");
    testing_support::LoopPauseMeter typing;
    const auto t1 = Clock::now();
    const Glib::ustring query = kQuery;
    for (Glib::ustring::size_type i = 1; i <= query.size(); ++i) {
      search->set_text(query.substr(0, i));
      if (!agenda.frameWhere([] { return true; })) throw std::runtime_error("no frame");
    }
    typeMs = msSince(t1) / static_cast<double>(query.size());
    typePause = typing.longestMs();
    container.dispose();
  }
  std::printf("%f %f %ld %f %f\n", openMs, openPause, kib, typeMs, typePause);
  return 0;
}

// Runs this program again as "--<mode> n root", waits at most limit seconds
// and reads the numbers it printed; none when it failed or ran out of time.
std::optional<std::vector<double>> inChild(const char* self, const char* mode, int n,
                                           const std::filesystem::path& root, int limit) {
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    const std::string ns = std::to_string(n);
    execl(self, self, mode, ns.c_str(), root.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  const auto give_up = Clock::now() + std::chrono::seconds(limit);
  int status = 0;
  bool ended = false;
  while (Clock::now() < give_up) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    g_usleep(50000);
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    close(out[0]);
    return std::nullopt;
  }
  std::string text;
  char buffer[256];
  ssize_t got;
  while ((got = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, got);
  close(out[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  std::vector<double> values;
  const char* p = text.c_str();
  char* end = nullptr;
  for (double v = std::strtod(p, &end); end != p; v = std::strtod(p, &end)) {
    values.push_back(v);
    p = end;
  }
  return values;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && argv[1][0] == '-') {
    try {
      useHome(argv[3]);
      const std::string mode = argv[1];
      const int n = atoi(argv[2]);
      const int status = mode == "--import" ? importChild(n) : openChild(n);
      platform::SqlWorker::instance().drain(std::chrono::seconds(30));
      return status;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "contacts_bench: %s\n", e.what());
      return 1;
    }
  }
  const int limit = argc > 1 ? std::max(5, atoi(argv[1])) : 120;
  char pattern[] = "/tmp/tavrin-contacts-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::filesystem::path root = pattern;
  int status = 0;
  try {
    useHome(root);
    std::optional<double> emptyKib;
    for (int n : {0, 1000, 10000, 35000}) {
      if (n > 0) {
        const auto imported = inChild(argv[0], "--import", n, root, limit);
        if (imported && imported->size() == 3) {
          std::printf("import %6d contacts: %9.1f ms, longest pause %8.1f ms, memory +%.1f MB\n", n,
                      (*imported)[0], (*imported)[1], (*imported)[2] / 1024);
        } else {
          std::printf("import %6d contacts: not finished within %d s\n", n, limit);
        }
        std::fflush(stdout);
      }
      seed(n);
      const auto opened = inChild(argv[0], "--open", n, root, limit);
      if (opened && opened->size() == 5) {
        const double mb = (*opened)[2] / 1024;
        if (n == 0) emptyKib = mb;
        std::printf(
            "open   %6d contacts: %9.1f ms to the first frame, longest pause %8.1f ms, memory "
            "+%.1f MB (%+.1f MB against an empty directory)\n",
            n, (*opened)[0], (*opened)[1], mb, emptyKib ? mb - *emptyKib : 0.0);
        std::printf(
            "search %6d contacts: %9.1f ms a letter to its frame, longest pause %8.1f ms "
            "(\"%s\" typed)\n",
            n, (*opened)[3], (*opened)[4], kQuery);
      } else {
        std::printf("open   %6d contacts: not finished within %d s\n", n, limit);
      }
      std::fflush(stdout);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "contacts_bench: %s\n", e.what());
    status = 1;
  }
  platform::SqlWorker::instance().drain(std::chrono::seconds(30));
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return status;
}
