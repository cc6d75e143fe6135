// A company's directory, a 6 MB backup of 27 000 contacts, pasted from
// another program into the real program's import sheet and imported (the
// Agenda only) while two lines are registered at a local kamailio that
// grants each binding only a few seconds: both lines go on refreshing their
// registration before it runs out, while the import runs and after it, as
// kamailio sees them. The Agenda then lists every contact; a search through
// assistive technology narrows it to one, and that row's "Llevar al teclado"
// puts its number into the dialer.
#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tavrin_linphone/src/linphone_sip_engine.h"
#include "tests/features/contacts/directory_names.h"
#include "tests/support/e2e/seeded_program.h"
#include "tests/support/e2e/x_input.h"
#include "tests/support/peer_process.h"
#include "tests/support/stored_lines.h"
#include "tests/support/test_paths.h"

namespace directory_import {

using namespace testing_support;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// What kamailio grants each binding. The library refreshes a binding a
// little before it runs out (at nine tenths of it), so a main loop held up
// for a good part of a second loses the line.
constexpr int kExpiresSeconds = 5;
constexpr int kContacts = 27000;
constexpr int kSampleMs = 100;
const std::vector<std::string> kUsers = {"ana", "beto"};

// A whole backup with only its Agenda, as the program writes one (two
// spaces of indent), each contact with a note: about 6 MB.
std::string backupOfContacts() {
  std::string out =
      "{\n  \"format\": \"tavrin-connect/backup\",\n  \"version\": 2,\n"
      "  \"exportedAt\": \"2026-03-02T09:00:00.000\",\n  \"includesPasswords\": false,\n"
      "  \"sections\": {\n    \"contacts\": [\n";
  const std::string note =
      "Interno de la sede central, segundo piso; pasar con recepción fuera de horario o "
      "dejar mensaje.";
  for (int i = 0; i < kContacts; ++i) {
    out += "      {\n        \"id\": \"ct-" + std::to_string(1700000000000000LL + i) +
           "\",\n        \"name\": \"" + tavrin::directoryContactName(i) +
           "\",\n        \"number\": \"" + std::to_string(20000 + i) + "\",\n        \"note\": \"" +
           note + "\"\n      }";
    out += i + 1 < kContacts ? ",\n" : "\n";
  }
  out += "    ]\n  }\n}\n";
  return out;
}

// Each line's binding at kamailio as it was at one moment: the CSeq of the
// REGISTER it last saved, and whether it had run out.
struct Binding {
  int cseq = -1;  // none held
  bool expired = false;
};

std::vector<Binding> bindingsNow(Kamailio& kamailio) {
  const std::string dump = kamailio.rpc("ul.dump");
  std::vector<Binding> out(kUsers.size());
  static const std::regex cseq(R"(CSeq:\s*(\d+))");
  static const std::regex expires(R"(Expires:\s*(\S+))");
  // One block per contact of the location table, from one "Contact:" to the next.
  std::size_t at = dump.find("Contact: {");
  while (at != std::string::npos) {
    const std::size_t next = dump.find("Contact: {", at + 1);
    const std::string block = dump.substr(at, next == std::string::npos ? next : next - at);
    for (std::size_t u = 0; u < kUsers.size(); ++u) {
      const std::string line =
          ";zline=" + tavrin::LinphoneSipEngine::lineParamValue("acc-" + kUsers[u]);
      if (block.find(line) == std::string::npos) continue;
      std::smatch m;
      if (std::regex_search(block, m, cseq)) out[u].cseq = std::stoi(m[1].str());
      if (std::regex_search(block, m, expires)) {
        const std::string left = m[1].str();
        out[u].expired = left == "expired" || left == "deleted" || left.rfind("-", 0) == 0;
      }
    }
    at = next;
  }
  return out;
}

// kamailio's location table read every kSampleMs on a thread of its own
// while the test works the window: when each line's CSeq went up (a refresh
// saved) and whether any binding was ever gone or run out.
class BindingWatch {
 public:
  explicit BindingWatch(Kamailio& kamailio) : kamailio_(kamailio), refreshes_(kUsers.size()) {
    thread_ = std::thread([this] { run(); });
  }
  ~BindingWatch() { stop(); }
  void stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }
  // Each line's refreshes, as times since the watch began (in ms).
  std::vector<std::vector<double>> refreshes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return refreshes_;
  }
  std::string lost() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lost_;
  }
  double nowMs() const {
    return std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
  }

 private:
  void run() {
    std::vector<int> last(kUsers.size(), -1);
    while (running_) {
      const auto sampled = bindingsNow(kamailio_);
      const double t = nowMs();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::size_t u = 0; u < kUsers.size(); ++u) {
          if ((sampled[u].cseq < 0 || sampled[u].expired) && lost_.empty()) {
            lost_ = kUsers[u] + "'s binding " + (sampled[u].cseq < 0 ? "gone" : "run out") +
                    " at " + std::to_string(static_cast<int>(t)) + " ms";
          }
          if (sampled[u].cseq >= 0 && sampled[u].cseq != last[u]) {
            if (last[u] >= 0) refreshes_[u].push_back(t);
            last[u] = sampled[u].cseq;
          }
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(kSampleMs));
    }
  }

  Kamailio& kamailio_;
  const Clock::time_point start_ = Clock::now();
  std::atomic<bool> running_{true};
  std::mutex mutex_;
  std::vector<std::vector<double>> refreshes_;
  std::string lost_;
  std::thread thread_;
};

// The first node under node whose name starts with prefix, on a tree read anew.
std::optional<AccessibleNode> startingWith(const AccessibleNode& node, const std::string& prefix,
                                           bool fresh = true) {
  if (fresh) atspi_accessible_clear_cache(node.get());
  if (node.name().rfind(prefix, 0) == 0) return node;
  for (const AccessibleNode& child : node.children()) {
    if (!child.showing()) continue;
    if (auto found = startingWith(child, prefix, false)) return found;
  }
  return std::nullopt;
}

// The Agenda's list: a table named after the screen.
std::optional<AccessibleNode> agendaList(const AccessibleNode& app) {
  return app.findFresh("Agenda", "table");
}

// The rows of the list (a table to assistive technology).
int rowsOf(const AccessibleNode& list) {
  AtspiTable* table = atspi_accessible_get_table_iface(list.get());
  if (!table) return -1;
  const int n = atspi_table_get_n_rows(table, nullptr);
  g_object_unref(table);
  return n;
}

TEST(DirectoryImport, TheLinesStayRegisteredThroughA6MbAgendaImportThatTheAgendaThenLists) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  ASSERT_TRUE(DesktopWindowManager::shared().running()) << DesktopWindowManager::shared().log();
  AccessibilitySession& a11y = AccessibilitySession::shared();
  Kamailio kamailio("secreto", {"REGISTRATION_EXPIRES=" + std::to_string(kExpiresSeconds)});
  ASSERT_TRUE(kamailio.waitReady()) << kamailio.process().output();
  StorageTestEnv env;
  storeLines(env, kamailio, kUsers);

  const fs::path copied = env.home.root() / "agenda.json";
  const std::string backup = backupOfContacts();
  ASSERT_GE(backup.size(), 6u << 20);
  ASSERT_LT(backup.size(), 13u << 19);
  std::ofstream(copied, std::ios::binary) << backup;
  PeerProcess holder({binaryDir() + "/bin/tavrin_clipboard_peer", copied.string()},
                     env.home.root().string(), "clipboard_peer.log", a11y.environment());
  ASSERT_TRUE(waitUntil([&] { return holder.output().find("holds") != std::string::npos; }, 10000))
      << holder.output();

  SeededProgram program(env);
  ASSERT_TRUE(program.app) << program.process->output();
  AccessibleNode& app = program.app;
  ASSERT_TRUE(waitUntil([&] { return boundLines(kamailio, kUsers) == 2; }, 30000, 200))
      << kamailio.rpc("ul.dump") << program.process->output();

  BindingWatch watch(kamailio);
  ASSERT_TRUE(pressNamed(app, "Ajustes")) << accessibleTree(app);
  ASSERT_TRUE(pressNamed(app, "Importar configuración")) << accessibleTree(app);
  ASSERT_TRUE(pressNamed(app, "Pegar")) << accessibleTree(app);
  // The pasted text is taken (decoded beside the window), too long to show.
  ASSERT_TRUE(
      waitUntil([&] { return startingWith(app, "Texto pegado de 6").has_value(); }, 30000, 100))
      << accessibleTree(app);
  ASSERT_TRUE(pressNamed(app, "Importar"));
  ASSERT_TRUE(app.waitFor("Agenda (" + std::to_string(kContacts) + ")", "check box", 30000))
      << accessibleTree(app);
  const double importFrom = watch.nowMs();
  ASSERT_TRUE(pressNamed(app, "Importar"));
  std::optional<AccessibleNode> toast;
  ASSERT_TRUE(waitUntil(
      [&] {
        atspi_accessible_clear_cache(app.get());
        const std::string done = "Importado: " + std::to_string(kContacts) + " contactos.";
        return (toast = app.find(done, "label")).has_value();
      },
      60000, 100))
      << accessibleTree(app);
  const double importTo = watch.nowMs();

  // The Agenda lists every contact.
  ASSERT_TRUE(pressNamed(app, "Agenda", "toggle button")) << accessibleTree(app);
  std::optional<AccessibleNode> list;
  ASSERT_TRUE(waitUntil(
      [&] {
        list = agendaList(app);
        return list && rowsOf(*list) == kContacts;
      },
      20000, 100))
      << (list ? rowsOf(*list) : -1) << " rows";

  // The lines kept refreshing until a little after the import, through a
  // refresh more than a binding's life after it ended.
  const double until = importTo + 2000.0 * kExpiresSeconds;
  while (watch.nowMs() < until) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  watch.stop();
  EXPECT_EQ(watch.lost(), "") << kamailio.rpc("ul.dump");
  const auto refreshes = watch.refreshes();
  for (std::size_t u = 0; u < kUsers.size(); ++u) {
    SCOPED_TRACE(kUsers[u]);
    // From the last refresh before the import to the first after it ended,
    // no gap longer than a binding's life (give or take one reading).
    double before = 0;
    bool during = false, after = false;
    double longest = 0;
    double previous = -1;
    for (double t : refreshes[u]) {
      if (t <= importFrom) before = t;
      if (t > importFrom && t <= importTo + kExpiresSeconds * 1000.0) during = true;
      if (t > importTo) after = true;
      if (previous >= 0 && t >= before) longest = std::max(longest, t - previous);
      previous = t;
    }
    std::printf("%s: %zu refreshes; import from %.0f to %.0f ms; longest gap %.0f ms\n",
                kUsers[u].c_str(), refreshes[u].size(), importFrom, importTo, longest);
    EXPECT_TRUE(during) << "no refresh while the import ran";
    EXPECT_TRUE(after) << "no refresh after the import";
    EXPECT_LE(longest, kExpiresSeconds * 1000.0 + kSampleMs * 2) << "the binding ran out";
  }

  // Assistive technology finds a contact through the search and takes its
  // number to the dialer from its row.
  if (!app.findFresh("Buscar por nombre o número", "text")) {
    ASSERT_TRUE(pressNamed(app, "Buscar y filtrar")) << accessibleTree(app);
  }
  const std::string wanted = tavrin::directoryContactName(26999);
  ASSERT_TRUE(setTextNamed(app, "Buscar por nombre o número", wanted));
  ASSERT_TRUE(waitUntil(
      [&] {
        list = agendaList(app);
        return list && rowsOf(*list) == 1;
      },
      10000, 100));
  ASSERT_TRUE(list->find(wanted)) << accessibleTree(*list);
  auto toDialer = list->find("Llevar al teclado");
  ASSERT_TRUE(toDialer) << accessibleTree(*list);
  // Its default action, as a screen reader works it.
  ASSERT_TRUE(toDialer->activate()) << accessibleTree(*list);
  std::optional<AccessibleNode> number;
  EXPECT_TRUE(waitUntil(
      [&] {
        number = app.findFresh("Número", "text");
        return number && number->text() == std::to_string(20000 + 26999);
      },
      10000, 100))
      << (number ? number->text() : "no number field") << "\n"
      << accessibleTree(app);

  EXPECT_TRUE(program.process->running()) << program.process->output();
  program.process->stop(6000);
  holder.stop(3000);
}

}  // namespace directory_import
