// The answering machine from end to end, in the program's own services over
// the real engine: a line stored by an earlier run registers at start with its
// machine on (1 s delay, a greeting, then it records for at most 5 s); a sipp
// caller reaches it through kamailio and speaks a tone. The caller hears the
// greeting, its message lands in "mensajes/" while the operator's output plays
// nothing of it, and the history shows the call as answered by the machine,
// with its message. Sound is measured with sox.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>

#include "src/app_services.h"
#include "tests/support/test_paths.h"
#include "src/features/account/data/account_repository.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/autoanswer/data/audio_files_io.h"
#include "src/features/autoanswer/data/auto_answer_repository.h"
#include "src/features/autoanswer/data/voice_messages_notifier.h"
#include "src/features/autoanswer/presentation/auto_answer_service.h"
#include "src/features/call/data/sip_engine_provider.h"
#include "src/features/history/data/call_history_notifier.h"
#include "tests/support/app_container.h"
#include "tests/support/peer_process.h"
#include "tests/tavrin_linphone/calls/call_fixture.h"
#include "tests/tavrin_linphone/media/rtp_peer.h"
#include "tests/tavrin_linphone/media/shared_pulse.h"
#include "tests/tavrin_linphone/media/sink_monitor.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/storage/velkira_storage.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using call_test::CallLog;
using call_test::finished;
using call_test::sippPeer;
using media_test::RtpPeer;
using media_test::SharedPulse;
using media_test::SinkMonitor;
using testing_support::awaitTask;
using testing_support::runFor;
using testing_support::runUntil;
using testing_support::Sipp;
using testing_support::StorageTestEnv;

constexpr const char* kPassword = "secreto";
constexpr const char* kLine = "acc-ana";

struct Sound {
  double seconds = 0;
  double rms = 0;
  double hertz = 0;
  std::string soxOutput;
};

// What sox reads of the sound part of a file, silence at the ends and in
// between taken out.
Sound soundOf(const std::string& soxInput) {
  const std::string command = "sox " + soxInput + " -n silence 1 0.02 1% -1 0.02 1% stat 2>&1";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  auto field = [&](const char* name) {
    std::smatch m;
    if (!std::regex_search(out, m, std::regex(std::string(name) + R"(:\s*(-?[0-9.]+))")))
      return 0.0;
    try {
      return std::stod(m[1].str());
    } catch (const std::exception&) {
      return 0.0;
    }
  };
  return {field(R"(Length \(seconds\))"), field(R"(RMS\s+amplitude)"),
          field(R"(Rough\s+frequency)"), out};
}

std::ostream& operator<<(std::ostream& out, const Sound& s) {
  return out << s.seconds << " s, rms " << s.rms << ", " << s.hertz << " Hz\n" << s.soxOutput;
}

void makeTone(const std::string& path, double seconds, int hertz) {
  fs::create_directories(fs::path(path).parent_path());
  const std::string command = "sox -n -r 8000 -c 1 -b 16 '" + path + "' synth " +
                              std::to_string(seconds) + " sine " + std::to_string(hertz) +
                              " vol 0.5 >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << "sox could not write " << path;
}

class AnsweringMachineEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SharedPulse::server().waitReady()) << SharedPulse::server().log();
    ASSERT_TRUE(kamailio.waitReady()) << kamailio.process().output();
  }
  void TearDown() override {
    testing_support::settleApp();
    if (engine) awaitTask(engine->dispose(), 15000);
    container.dispose();
    testing_support::settleApp();
  }

  // The earlier run: the line, registering at start, with its password; a
  // greeting; the machine on for the line.
  void earlierRun() {
    SipAccount account;
    account.id = kLine;
    account.username = "ana";
    account.domain = "127.0.0.1";
    account.port = kamailio.port();
    auto repo = AccountRepository::create(
        keyring, nullptr, [] { return platform::Task<bool>::ready(false); },
        [](bool) { return platform::Task<void>::ready(); });
    ASSERT_TRUE(awaitTask(repo->save(SipAccountModel(account, /*autoRegister=*/true, std::nullopt),
                                     std::string(kPassword)))
                    .isSuccess());

    greetingPath = newGreetingPath();
    makeTone(greetingPath, 1.0, 1000);
    const Greeting greeting{"gr-1", "Fuera de horario", greetingPath, std::chrono::seconds(1)};
    awaitTask(VelkiraStorage::setJson(kGreetingsKey, GreetingLibrary{{greeting}, "gr-1"}.toJson()));
    VelkiraJson machines = VelkiraJson::object();
    machines[kLine] = AutoAnswerConfig{true, 1, AfterMessage::record, 5, std::nullopt}.toJson();
    awaitTask(VelkiraStorage::setJson(kAutoAnswerKey, machines));
    StorageTestEnv::settle();
  }

  // This run: the services as the program starts them, on the real engine.
  void start() {
    env.restart();
    awaitTask(VelkiraStorage::ensureInitialized());
    testing_support::useKeyringOnly(container, keyring);
    engine = container.read(sipEngineProvider);
    calls = std::make_unique<CallLog>(*engine);
    awaitTask(startAppServices(container), 20000);
    ASSERT_TRUE(runUntil(
        [&] {
          auto registrations = engine->registrations();
          auto it = registrations.find(kLine);
          return it != registrations.end() && it->second.status == RegistrationStatus::registered;
        },
        15000))
        << "the stored line did not register";
  }

  // A caller to "ana" whose audio is the far end's socket; it waits for the
  // machine to hang up.
  Sipp caller() {
    const std::string at = "127.0.0.1:" + std::to_string(kamailio.port());
    return Sipp(sippPeer("media_uac_waits_bye.xml",
                         {{"ruri", "sip:ana@" + at},
                          {"to_uri", "sip:ana@127.0.0.1"},
                          {"caller", "llamante"},
                          {"rtp_port", std::to_string(farEnd.port())}},
                         at));
  }

  static int enginePort(const Sipp& from) {
    for (const std::string& m : engine_test::receivedMessages(from)) {
      std::smatch port;
      if (m.find("SIP/2.0 200") != std::string::npos &&
          std::regex_search(m, port, std::regex(R"(m=audio (\d+))"))) {
        return std::stoi(port[1].str());
      }
    }
    ADD_FAILURE() << "no answer with audio";
    return 0;
  }

  // First: the engine opens the bundle's liblinphone.
  ScopedEnv frameworks_{kLinphoneEnvVar, testing_support::bundleDir() + "/lib"};
  StorageTestEnv env;
  testing_support::Kamailio kamailio{kPassword};
  std::shared_ptr<SecretStore> keyring = std::make_shared<MemorySecretStore>();
  platform::state::Container container;
  std::shared_ptr<SipEngine> engine;
  std::unique_ptr<CallLog> calls;
  RtpPeer farEnd;
  std::string greetingPath;
};

TEST_F(AnsweringMachineEndToEnd, AnswersPlaysTheGreetingAndKeepsTheCallersMessage) {
  earlierRun();
  start();
  Sipp from = caller();
  const std::string id = calls->waitForCall(0);
  ASSERT_FALSE(id.empty()) << call_test::sippReport(from);

  ASSERT_TRUE(calls->waitFor(id, CallState::connected, 10000)) << call_test::sippReport(from);
  farEnd.speak(enginePort(from), 700, 0.5);
  // What the operator's output plays from the answer on, greeting and most of
  // the message (which lasts 5 s after the 1 s greeting), before the hang-up.
  SinkMonitor desk(env.home.root().string(), "escritorio.raw", 4500);
  runFor(4500);
  EXPECT_EQ(container.read(autoAnswerStatusProvider).at(id), kStatusRecording);
  desk.finish();
  EXPECT_GT(desk.markerRms(), 0.05) << "the operator's output was not recorded";
  EXPECT_LT(desk.rmsAround(700), 0.02) << "the operator heard the caller's message";
  EXPECT_LT(desk.rmsAround(1000), 0.02) << "the operator heard the greeting";

  const SipCall answered = *calls->latest(id);
  const auto ringing = std::chrono::duration_cast<std::chrono::milliseconds>(*answered.connectedAt -
                                                                             answered.startedAt);
  RecordProperty("ms_ringing", static_cast<int>(ringing.count()));
  EXPECT_GE(ringing.count(), 1000) << "it rang for the line's delay first";

  // The machine hangs up when the recording limit is reached.
  ASSERT_TRUE(calls->waitFor(id, CallState::ended, 20000)) << call_test::sippReport(from);
  farEnd.stopSpeaking();
  EXPECT_TRUE(finished(from));

  const Sound heard =
      soundOf("-t ul -r 8000 -c 1 " + farEnd.writeHeard(env.home.root().string() + "/oido.ul"));
  EXPECT_NEAR(heard.seconds, 1.0, 0.3) << heard;
  EXPECT_NEAR(heard.hertz, 1000, 100) << heard;

  const std::string message = voiceMessagePathFor(id);
  EXPECT_EQ(fs::path(message).parent_path(), fs::path(voiceMessagesDir()));
  ASSERT_TRUE(fs::exists(message));
  EXPECT_NEAR(call_test::wavSeconds(message), 5.0, 1.0);
  const Sound voice = soundOf("'" + message + "'");
  EXPECT_NEAR(voice.hertz, 700, 100) << voice;

  // The history: the call as answered by the machine, with its message.
  ASSERT_TRUE(runUntil([&] {
    for (const CallLogEntry& e : container.read(callHistoryProvider)) {
      if (e.callId() == id && e.autoHandled() == AutoHandled::answeringMachine) return true;
    }
    return false;
  })) << "no history entry marked as answered by the machine";
  ASSERT_TRUE(runUntil([&] { return !container.read(voiceMessagesProvider).empty(); }));
  const VoiceMessage stored = container.read(voiceMessagesProvider).front();
  EXPECT_EQ(stored.id, id);
  EXPECT_EQ(stored.accountId, kLine);
  EXPECT_EQ(stored.remoteUser, "llamante");
  EXPECT_EQ(stored.path, message);
  EXPECT_NEAR(std::chrono::duration<double>(stored.duration).count(), 5.0, 1.0);
  EXPECT_FALSE(stored.heard);
  EXPECT_EQ(container.read(callsIndicatorProvider), 1)
      << "one unseen call with its unheard message";
}

}  // namespace
}  // namespace tavrin
