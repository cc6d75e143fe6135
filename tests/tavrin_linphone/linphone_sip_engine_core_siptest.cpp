// The real engine's core: created lazily, once, in its own directories; the
// call audio settings; dispose.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tavrin_linphone/engine_sandbox.h"

using namespace tavrin;
using engine_test::EngineSandbox;
using engine_test::header;
using engine_test::LibraryProbe;
using engine_test::line;
using engine_test::receivedRequests;
using engine_test::RegistrationLog;
using ::testing::ElementsAre;
using testing_support::awaitTask;
using testing_support::runFor;
using testing_support::runUntil;
using testing_support::Sipp;
using testing_support::SippOptions;
namespace fs = std::filesystem;

namespace {

SippOptions registrarOptions(std::string scenario = "registrar_auth.xml") {
  return {.scenario = std::move(scenario),
          .localPort = 0,
          .remote = "",
          .keys = {{"user", "alice"}, {"password", "secreto"}, {"realm", "tavrin.test"}},
          .extra = {"-trace_msg", "-deadcall_wait", "0"},
          .transport = "u1"};
}

std::string failureMessage(const platform::Task<void>& task) {
  try {
    awaitTask(task);
  } catch (const SipException& e) {
    return e.message();
  }
  return "(no SipException)";
}

// The port a REGISTER was sent from, as its Via names it.
std::string viaPort(const std::string& request) {
  const std::string via = header(request, "Via");
  const std::size_t colon = via.find(':');
  const std::size_t end = via.find(';', colon);
  return colon == std::string::npos ? "" : via.substr(colon + 1, end - colon - 1);
}

std::string fileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The process's standard output and standard error, both sent into one file
// while it lives (the terminal or journal an operator's program writes to).
class CapturedOutput {
 public:
  explicit CapturedOutput(std::string path) : path_(std::move(path)) {
    std::fflush(stdout);
    std::fflush(stderr);
    savedOut_ = ::dup(STDOUT_FILENO);
    savedErr_ = ::dup(STDERR_FILENO);
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~CapturedOutput() { restore(); }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  // Puts both back and gives what was written meanwhile.
  std::string release() {
    restore();
    return fileText(path_);
  }

 private:
  void restore() {
    if (savedOut_ < 0) return;
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(savedOut_, STDOUT_FILENO);
    ::dup2(savedErr_, STDERR_FILENO);
    ::close(savedOut_);
    ::close(savedErr_);
    savedOut_ = savedErr_ = -1;
  }

  std::string path_;
  int savedOut_ = -1;
  int savedErr_ = -1;
};

// The lines of a text written in the libraries' log format:
// "2026-12-17 11:53:37:399 belle-sip-message-…".
std::vector<std::string> libraryLines(const std::string& text) {
  static const std::regex libraryLine(
      R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3} [a-z0-9-]+-(debug|trace|message|warning|error|fatal)-)");
  std::vector<std::string> out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (std::regex_search(line, libraryLine)) out.push_back(line);
  }
  return out;
}

struct RegisteredCallLog {
  explicit RegisteredCallLog(const SipEngine& engine)
      : subscription(engine.callUpdates().listen([](const SipCall&) {}, [this] { ended = true; })) {
  }
  bool ended = false;
  platform::Subscription subscription;
};

}  // namespace

TEST(EngineCore, NothingTouchesTheDiskOrTheLibraryBeforeACoreIsNeeded) {
  EngineSandbox sandbox;
  auto engine = sandbox.engine();
  RegistrationLog registrations(*engine);
  RegisteredCallLog calls(*engine);

  // Only what needs the core creates it; these do not.
  awaitTask(engine->unregister("acc-1"));
  awaitTask(engine->setAudioRoutes({{"acc-1", AudioRoute{.input = "mic"}}}));
  awaitTask(engine->setContactRingtones({{"100", "builtin:oldphone-mono.wav"}}));
  awaitTask(engine->setCallAudioSettings(CallAudioSettings(200, false)));
  EXPECT_EQ(engine->nativeCore(), nullptr);
  EXPECT_TRUE(engine->registrations().empty());
  EXPECT_FALSE(fs::exists(sandbox.root() + "/.local"));

  // Dispose of an engine that never made a core only closes the two streams.
  awaitTask(engine->dispose());
  runFor(20);
  EXPECT_TRUE(registrations.ended);
  EXPECT_TRUE(calls.ended);
  EXPECT_TRUE(registrations.events.empty());
  EXPECT_FALSE(fs::exists(sandbox.root() + "/.local"));

  EXPECT_TRUE(engine->dispose().isDone());
  EXPECT_EQ(failureMessage(engine->registerAccount(line("acc-1", 5060), "x")),
            "El motor SIP ya se cerró");
  EXPECT_EQ(engine->nativeCore(), nullptr);
  EXPECT_FALSE(fs::exists(sandbox.root() + "/.local"));
}

TEST(EngineCore, ALibraryThatCannotBeLoadedKeepsNothingAndTheNextAttemptStartsOver) {
  EngineSandbox sandbox;
  Sipp registrar(registrarOptions());
  auto engine = sandbox.engine();
  {
    testing_support::TempDir empty;
    ScopedEnv nowhere(kLinphoneEnvVar, empty.path());
    const std::string message =
        failureMessage(engine->registerAccount(line("acc-1", registrar.port()), "secreto"));
    EXPECT_EQ(message.rfind("No se pudo cargar liblinphone: ", 0), 0u) << message;
    EXPECT_EQ(engine->nativeCore(), nullptr);
    EXPECT_FALSE(fs::exists(sandbox.dataDir()));
  }
  awaitTask(engine->registerAccount(line("acc-1", registrar.port()), "secreto"));
  EXPECT_NE(engine->nativeCore(), nullptr);
  awaitTask(engine->dispose());
}

// The library loads every plug-in in the engine's plug-in folder: whatever
// stands there at start, the core starts with it an empty folder of the
// user's alone, and what a link pointed at is left as it was.
TEST(EngineCore, ThePluginFolderIsMadeAfreshEmptyAndTheUsersAlone) {
  const struct {
    const char* name;
    std::function<void(const std::string& at, const std::string& elsewhere)> place;
  } cases[] = {
      {"nothing", [](const std::string&, const std::string&) {}},
      {"a folder with a plug-in, open to all",
       [](const std::string& at, const std::string&) {
         fs::create_directories(at);
         std::ofstream(at + "/libmsextra.so") << "x";
         fs::permissions(at, fs::perms::all);
       }},
      {"a link to a folder with a plug-in",
       [](const std::string& at, const std::string& elsewhere) {
         fs::create_directories(fs::path(at).parent_path());
         fs::create_symlink(elsewhere, at);
       }},
      {"a file",
       [](const std::string& at, const std::string&) {
         fs::create_directories(fs::path(at).parent_path());
         std::ofstream(at) << "x";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineSandbox sandbox;
    const std::string folder = sandbox.dataDir() + "/msplugins";
    const std::string elsewhere = sandbox.root() + "/otros";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere + "/libmsextra.so") << "x";
    c.place(folder, elsewhere);
    Sipp registrar(registrarOptions());
    auto engine = sandbox.engine();
    awaitTask(engine->registerAccount(line("acc-1", registrar.port()), "secreto"));
    struct stat made {};
    ASSERT_EQ(::lstat(folder.c_str(), &made), 0);
    EXPECT_TRUE(S_ISDIR(made.st_mode)) << "not a real folder";
    EXPECT_EQ(made.st_uid, ::geteuid());
    EXPECT_EQ(made.st_mode & 07777, 0700u);
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(fs::exists(elsewhere + "/libmsextra.so")) << "the link was followed";
    awaitTask(engine->dispose());
  }
}

TEST(EngineCore, TheFirstRegisterCreatesTheDirectoriesAndTheLibraryWritesInsideThem) {
  EngineSandbox sandbox;
  Sipp registrar(registrarOptions());
  auto engine = sandbox.engine();
  awaitTask(engine->registerAccount(line("acc-1", registrar.port()), "secreto"));

  EXPECT_TRUE(fs::is_directory(sandbox.dataDir()));
  EXPECT_TRUE(fs::is_directory(sandbox.logDir()));
  EXPECT_TRUE(fs::is_regular_file(sandbox.dataDir() + "/linphone.db"));
  EXPECT_GT(fs::file_size(sandbox.logDir() + "/linphone.log"), 0u);
  // Nothing of the library's lies outside its two directories (no
  // "linphonelinphone.db" beside the data directory, no ~/.linphonerc).
  for (const auto& entry : fs::recursive_directory_iterator(sandbox.root())) {
    const std::string path = entry.path().string();
    if (path.rfind(sandbox.dataDir(), 0) == 0 || path.rfind(sandbox.logDir(), 0) == 0) continue;
    EXPECT_EQ(entry.path().filename().string().find("linphone"), std::string::npos) << path;
  }
  awaitTask(engine->dispose());
}

TEST(EngineCore, TheLibrarysLogGoesToItsFileAloneNotToTheProgramsOutput) {
  EngineSandbox sandbox;
  Sipp registrar(registrarOptions());
  std::string printed;
  {
    CapturedOutput output(sandbox.root() + "/salida.txt");
    // Two cores one after the other: the second must not bring the
    // library's console output back.
    for (int round = 0; round < 2; ++round) {
      auto engine = sandbox.engine();
      awaitTask(engine->registerAccount(line("acc-1", registrar.port()), "secreto"));
      awaitTask(engine->dispose());
    }
    printed = output.release();
  }

  const std::vector<std::string> leaked = libraryLines(printed);
  EXPECT_EQ(leaked.size(), 0u) << "first: " << (leaked.empty() ? "" : leaked.front());
  // Nor any SIP message (the library prints them whole, digests included).
  EXPECT_EQ(printed.find("REGISTER sip:"), std::string::npos) << printed.substr(0, 600);
  const std::string log = fileText(sandbox.logDir() + "/linphone.log");
  EXPECT_GE(libraryLines(log).size(), 10u);
  EXPECT_THAT(log, ::testing::HasSubstr("REGISTER sip:127.0.0.1"));
}

TEST(EngineCore, TwoOperationsInARowShareOneCore) {
  EngineSandbox sandbox;
  Sipp first(registrarOptions());
  Sipp second(registrarOptions());
  auto engine = sandbox.engine();

  platform::Task<void> a = engine->registerAccount(line("a", first.port()), "secreto");
  LinphoneCore* core = engine->nativeCore();
  ASSERT_NE(core, nullptr);
  platform::Task<void> b = engine->registerAccount(line("b", second.port()), "secreto");
  EXPECT_EQ(engine->nativeCore(), core);
  awaitTask(a);
  awaitTask(b);

  // One core, one UDP transport: both registrations leave from the same port.
  const auto toFirst = receivedRequests(first, "REGISTER");
  const auto toSecond = receivedRequests(second, "REGISTER");
  ASSERT_FALSE(toFirst.empty());
  ASSERT_FALSE(toSecond.empty());
  EXPECT_EQ(viaPort(toFirst.front()), viaPort(toSecond.front()));
  awaitTask(engine->dispose());
}

TEST(EngineCore, CallAudioSettingsWaitForTheCoreApplyAtOnceWithItAndAreOnlyKeptAfterDispose) {
  EngineSandbox sandbox;
  LibraryProbe probe;
  Sipp registrar(registrarOptions());
  auto engine = sandbox.engine();

  awaitTask(engine->setCallAudioSettings(CallAudioSettings(200, false)));
  awaitTask(engine->registerAccount(line("acc-1", registrar.port()), "secreto"));
  LinphoneCore* core = engine->nativeCore();
  EXPECT_EQ(probe.linphone_core_get_audio_jittcomp(core), 200);
  EXPECT_FALSE(probe.linphone_core_echo_cancellation_enabled(core));
  EXPECT_TRUE(probe.linphone_core_audio_adaptive_jittcomp_enabled(core));

  awaitTask(engine->setCallAudioSettings(CallAudioSettings(60, true)));
  EXPECT_EQ(probe.linphone_core_get_audio_jittcomp(core), 60);
  EXPECT_TRUE(probe.linphone_core_echo_cancellation_enabled(core));

  awaitTask(engine->dispose());
  EXPECT_TRUE(engine->setCallAudioSettings(CallAudioSettings(80, false)).isDone());
  EXPECT_EQ(engine->nativeCore(), nullptr);
}

TEST(EngineCore, DisposeUnregistersEveryLineReleasesTheCoreAndClosesTheStreams) {
  EngineSandbox sandbox;
  Sipp first(registrarOptions());
  Sipp second(registrarOptions());
  auto engine = sandbox.engine();
  RegistrationLog registrations(*engine);
  RegisteredCallLog calls(*engine);
  awaitTask(engine->registerAccount(line("a", first.port()), "secreto"));
  awaitTask(engine->registerAccount(line("b", second.port()), "secreto"));

  awaitTask(engine->dispose());
  runFor(20);
  for (Sipp* registrar : {&first, &second}) {
    EXPECT_EQ(header(receivedRequests(*registrar, "REGISTER").back(), "Expires"), "0");
  }
  EXPECT_THAT(registrations.statesOf("a"),
              ElementsAre("registering", "registered", "unregistered"));
  EXPECT_THAT(registrations.statesOf("b"),
              ElementsAre("registering", "registered", "unregistered"));
  EXPECT_TRUE(registrations.ended);
  EXPECT_TRUE(calls.ended);
  EXPECT_EQ(engine->nativeCore(), nullptr);

  EXPECT_TRUE(engine->dispose().isDone());
  EXPECT_EQ(failureMessage(engine->registerAccount(line("a", first.port()), "secreto")),
            "El motor SIP ya se cerró");
  EXPECT_TRUE(engine->registrations().empty());
}

TEST(EngineCore, DisposeSendsEveryUnregisterBeforeWaitingForAny) {
  // Registrars that never answer the un-REGISTER: one after the other, the
  // second would go out only once the first had waited its full time.
  EngineSandbox sandbox;
  Sipp first(registrarOptions("registrar_deaf_unregister.xml"));
  Sipp second(registrarOptions("registrar_deaf_unregister.xml"));
  auto engine = sandbox.engine({.registrationTimeoutMs = 1500, .unregistrationTimeoutMs = 4000});
  RegistrationLog registrations(*engine);
  awaitTask(engine->registerAccount(line("a", first.port()), "secreto"));
  awaitTask(engine->registerAccount(line("b", second.port()), "secreto"));

  platform::Task<void> disposing = engine->dispose();
  auto unregisterSent = [](const Sipp& registrar) {
    const auto registers = receivedRequests(registrar, "REGISTER");
    return !registers.empty() && header(registers.back(), "Expires") == "0";
  };
  EXPECT_TRUE(runUntil([&] { return unregisterSent(first) && unregisterSent(second); }, 3000));
  EXPECT_FALSE(disposing.isDone());

  awaitTask(disposing, 10000);
  runFor(20);
  EXPECT_THAT(registrations.statesOf("a"),
              ElementsAre("registering", "registered", "unregistered"));
  EXPECT_THAT(registrations.statesOf("b"),
              ElementsAre("registering", "registered", "unregistered"));
}
