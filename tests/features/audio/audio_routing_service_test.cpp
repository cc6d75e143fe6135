// The audio routing service on a fake engine over the real accounts,
// contacts and audio settings.
#include "src/features/audio/presentation/audio_routing_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/audio/data/audio_settings_notifier.h"
#include "src/features/audio/data/call_audio_settings_notifier.h"
#include "src/features/audio/data/ringtone_settings_notifier.h"
#include "src/features/audio/presentation/audio_routes.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/contacts/data/contacts_notifier.h"
#include "tests/support/app_container.h"
#include "tests/support/error_capture.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/support/test_lines.h"
#include "tests/velkira/storage/storage_test_env.h"

namespace tavrin {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::awaitTask;
using testing_support::DebugCapture;
using testing_support::FakeSipEngine;
using testing_support::lineModel;
using testing_support::settleApp;
using testing_support::StorageTestEnv;

// Runs the service on the real notifiers with only the engine and the secret store replaced. Three
// lines, a, b and c, share the central pbx-n, so a test can set something at one level and see
// which lines it reaches.
class AudioRoutingServiceTest : public ::testing::Test {
 protected:
  AudioRoutingServiceTest() {
    testing_support::useEngine(container, engine);
    // The lines' secrets stay in memory, so the test needs no keyring of the desktop.
    testing_support::useKeyringOnly(container, std::make_shared<MemorySecretStore>());
    Central north;
    north.id = "pbx-n";
    north.name = "Norte";
    north.domain = "pbx";
    // Saved before the import, so the lines' centralId names a central that already exists.
    awaitTask(container.notifier(centralsProvider).save(north));
    auto imported = container.notifier(accountsProvider)
                        .import({lineModel("a", {}, {.centralId = "pbx-n"}),
                                 lineModel("b", {}, {.centralId = "pbx-n"}),
                                 lineModel("c", {}, {.centralId = "pbx-n"})},
                                {}, false);
    EXPECT_TRUE(awaitTask(imported).isSuccess());
    // The contacts are loaded before the service starts, as the tests count the pushes made from
    // the start on.
    awaitTask(container.notifier(contactsProvider).firstLoad());
    settleApp();
    noticeSub = container.listen(audioNoticeProvider,
                                 [this](const auto&, const std::optional<std::string>& n) {
                                   // The provider also holds an empty value; only real texts are
                                   // recorded.
                                   if (n) notices.push_back(*n);
                                 });
  }
  // Work in progress ends before the container is disposed, and what the disposal queues ends
  // before the members are destroyed.
  ~AudioRoutingServiceTest() override {
    settleApp();
    container.dispose();
    settleApp();
  }

  // Reading the provider creates the service, and settling lets its first pushes reach the engine.
  // A test can set up profiles before this call or change them after it.
  void start() {
    container.read(audioRoutingServiceProvider);
    settleApp();
  }
  AudioSettingsNotifier& audio() { return container.notifier(audioSettingsProvider); }
  // A device left out means the system's one. Saving a profile does not put it to use: that takes
  // an assignment.
  void profile(const std::string& id, std::optional<DeviceChoice> input,
               std::optional<DeviceChoice> output, std::optional<DeviceChoice> ringer) {
    awaitTask(audio().saveProfile({id, "Perfil " + id, input, output, ringer}));
  }
  // Assigns at the level of the line, which comes before its central's choice.
  void useProfile(const std::string& line, const std::string& id) {
    awaitTask(audio().assign(CascadeLevel::line, line, id));
    settleApp();
  }
  // The routes last pushed to the engine, as one text. A line without a route is missing from it,
  // which lets the tests check that nothing is sent for it.
  std::string routes() {
    std::string out;
    for (const auto& [id, r] : engine->audioRoutes) out += id + "=" + r.toString() + "; ";
    return out;
  }

  StorageTestEnv env;
  platform::state::Container container;
  std::shared_ptr<FakeSipEngine> engine = std::make_shared<FakeSipEngine>();
  std::vector<std::string> notices;
  // Declared last, so it is destroyed first and the listener cannot write to notices that are
  // gone.
  platform::Subscription noticeSub;
};

// The names carry a suffix in parentheses that the notices leave out: "Campanilla (card 3)" is
// announced as "Campanilla".
const DeviceChoice kHeadsetMic{"pa:mic", "Headset mic (USB)"};
const DeviceChoice kHeadsetOut{"pa:out", "Headset out (USB)"};
const DeviceChoice kBell{"pa:bell", "Campanilla (card 3)"};

TEST_F(AudioRoutingServiceTest, PushesEachInputOnceAtStartAndAfterEveryChange) {
  start();
  // With nothing chosen, the engine still gets an empty set of routes and of ringtones, and the
  // default call settings, once each.
  EXPECT_THAT(engine->commandsOf("setAudioRoutes"), ElementsAre("setAudioRoutes()"));
  EXPECT_THAT(engine->commandsOf("setContactRingtones"), ElementsAre("setContactRingtones()"));
  EXPECT_THAT(engine->commandsOf("setCallAudioSettings"),
              ElementsAre("setCallAudioSettings(CallAudioSettings(jitterBufferMs: 120, "
                          "echoCancellation: true))"));

  // Only the ringer is set, so line a's route has a single value and leaves the rest to the
  // engine.
  profile("ap-1", std::nullopt, std::nullopt, kBell);
  useProfile("a", "ap-1");
  awaitTask(container.notifier(ringtoneSettingsProvider)
                .assign(CascadeLevel::line, "b", "builtin:its_a_game.mkv"));
  awaitTask(container.notifier(callAudioSettingsProvider).setJitterBuffer(200));
  settleApp();
  // Only the lines that set something get a route: a ringer alone, a ringtone alone.
  EXPECT_EQ(routes(),
            "a=AudioRoute(input: null, output: null, ringer: pa:bell, ringtone: null); "
            "b=AudioRoute(input: null, output: null, ringer: null, ringtone: "
            "builtin:its_a_game.mkv); ");
  // Changing the buffer keeps the echo cancellation as it was.
  EXPECT_EQ(engine->callAudioSettings, CallAudioSettings(200, true));

  // The central's choices reach every line of it that has none of its own.
  awaitTask(audio().assign(CascadeLevel::central, "pbx-n", "ap-1"));
  // "auto" is a choice of its own, so it keeps the central's ap-1 away from line b. The line's
  // ringtone follows its own cascade and stays. Line c has set nothing and takes the central's
  // ringer.
  awaitTask(audio().assign(CascadeLevel::line, "b", "auto"));
  settleApp();
  EXPECT_EQ(routes(),
            "a=AudioRoute(input: null, output: null, ringer: pa:bell, ringtone: null); "
            "b=AudioRoute(input: null, output: null, ringer: null, ringtone: "
            "builtin:its_a_game.mkv); "
            "c=AudioRoute(input: null, output: null, ringer: pa:bell, ringtone: null); ");
}

TEST_F(AudioRoutingServiceTest, ContactsWithTheSameNumberKeyGiveTheLaterRingtone) {
  start();
  auto& contacts = container.notifier(contactsProvider);
  // "600-123" and "(600) 123" differ only in punctuation and share the key 600123. The engine gets
  // one ringtone for each key, and the contact saved later wins.
  ASSERT_TRUE(awaitTask(contacts.save(Contact("ct-1", "Ana", "600-123", {}, {}, "/t/1-a.wav")))
                  .isSuccess());
  ASSERT_TRUE(awaitTask(contacts.save(Contact("ct-2", "Bruno", "(600) 123", {}, {}, "/t/2-b.wav")))
                  .isSuccess());
  // A contact without a ringtone adds no entry, so the map below still has one.
  ASSERT_TRUE(awaitTask(contacts.save(Contact("ct-3", "Sin timbre", "700"))).isSuccess());
  settleApp();
  ASSERT_EQ(engine->contactRingtones.size(), 1u);
  EXPECT_EQ(engine->contactRingtones.at("600123"), "/t/2-b.wav");
}

TEST_F(AudioRoutingServiceTest, EngineRefusalOnlyLeavesADebugLine) {
  // The capture starts before the service, because the refusal comes with its first push.
  DebugCapture debug;
  engine->failNext("setCallAudioSettings", "No se pudo aplicar");
  start();
  // The error is logged and goes no further: start() returns as usual.
  EXPECT_THAT(debug.lines, testing::Contains("[Tavrin Audio] No se pudo aplicar"));
}

TEST_F(AudioRoutingServiceTest, MissingDevicesGiveOneNoticeEachWhenRingingAndWhenTalking) {
  // The one device present is able to do everything but is none of the profile's three, so the
  // microphone, the output and the ringer are all missing.
  engine->devices = {{"pa:other", "Otro", true, true}};
  profile("ap-1", kHeadsetMic, kHeadsetOut, kBell);
  useProfile("a", "ap-1");
  start();
  DebugCapture debug;

  // While a call rings, only the ringer matters, so the missing microphone and output are not
  // announced yet.
  const SipCall call = engine->incomingCall("a", "sip:juan@pbx");
  settleApp();
  EXPECT_THAT(notices, ElementsAre("El timbre de \"Perfil ap-1\" (Campanilla) no está conectado: "
                                   "suena en el del sistema"));
  EXPECT_THAT(engine->commandsOf("audioDevices"), ElementsAre("audioDevices(false)"));

  // Connecting checks the other two, the microphone before the output. The first notice is the one
  // from the ringing.
  engine->connect(call.id);
  settleApp();
  EXPECT_THAT(notices, ElementsAre(testing::_,
                                   "El micrófono de \"Perfil ap-1\" (Headset mic) no está "
                                   "conectado: se usa en el del sistema",
                                   "La salida de \"Perfil ap-1\" (Headset out) no está "
                                   "conectado: se usa en el del sistema"));
  // A notice shown to the operator is also written to the debug log.
  EXPECT_THAT(debug.lines, testing::Contains("[Tavrin Audio] " + notices[1]));

  // Back from hold is not a new call: no second check.
  engine->update(call.id, {.state = CallState::held});
  engine->update(call.id, {.state = CallState::connected});
  settleApp();
  EXPECT_EQ(notices.size(), 3u);
  // One query for the ringing and one for the connection; the return from hold adds none.
  EXPECT_EQ(engine->commandsOf("audioDevices").size(), 2u);
}

TEST_F(AudioRoutingServiceTest, DevicesPresentWithTheAbilityTheyNeed) {
  // The ringer is listed but cannot play: missing. The microphone is listed and
  // can record, the output can play: present.
  engine->devices = {{"pa:bell", "Campanilla", true, false},
                     {"pa:mic", "Headset mic", true, false},
                     {"pa:out", "Headset out", false, true}};
  profile("ap-1", kHeadsetMic, kHeadsetOut, kBell);
  useProfile("a", "ap-1");
  start();
  const SipCall call = engine->incomingCall("a", "sip:juan@pbx");
  engine->connect(call.id);
  settleApp();
  // Being listed is not enough: the ringer, which can only record, is announced as missing, while
  // the microphone and the output, each with the ability it needs, give no notice.
  EXPECT_THAT(notices, ElementsAre(testing::StartsWith("El timbre de")));
}

TEST_F(AudioRoutingServiceTest, NoDeviceChosenMeansNoDeviceQuery) {
  profile("ap-1", std::nullopt, std::nullopt, std::nullopt);
  useProfile("a", "ap-1");
  // Line b has a microphone to check, but its call only rings, and at that point only the ringer
  // counts.
  profile("ap-2", kHeadsetMic, std::nullopt, std::nullopt);  // talking only
  useProfile("b", "ap-2");
  start();
  const SipCall plain = engine->incomingCall("a", "sip:juan@pbx");
  engine->connect(plain.id);
  // This call is never connected, so the chosen microphone is not looked for.
  engine->incomingCall("b", "sip:ana@pbx");  // ringing: the ringer is the system's
  SipCall out;                               // outgoing, never connects
  out.id = "out-1";
  out.accountId = "c";
  // An outgoing call that has not connected is neither ringing here nor talking, so it asks for no
  // devices.
  out.state = CallState::calling;
  engine->publish(out);
  engine->update(out.id, {.state = CallState::remoteRinging});
  settleApp();
  // Not even a query: the service looks at the profile first and asks the engine only if it names
  // a device that is needed now.
  EXPECT_THAT(engine->commandsOf("audioDevices"), IsEmpty());
  EXPECT_THAT(notices, IsEmpty());
}

TEST_F(AudioRoutingServiceTest, DisposedServicePushesAndChecksNothing) {
  engine->devices = {};
  profile("ap-1", std::nullopt, std::nullopt, kBell);
  useProfile("a", "ap-1");
  start();
  // Holds the device list, so that the service is disposed in the middle of a check.
  auto devicesAnswer = engine->pauseNext("audioDevices");
  engine->incomingCall("a", "sip:juan@pbx");
  settleApp();
  container.read(audioRoutingServiceProvider)->dispose();
  // The answer arrives after the disposal. The chosen ringer is missing, so a live service would
  // give a notice here.
  devicesAnswer.complete();
  settleApp();
  engine->clearCommands();
  // A changed setting and a new call would each make a live service send a command.
  awaitTask(container.notifier(callAudioSettingsProvider).setEchoCancellation(false));
  engine->incomingCall("a", "sip:ana@pbx");
  settleApp();
  EXPECT_THAT(engine->commandTexts(), IsEmpty());
  EXPECT_THAT(notices, IsEmpty());
}

}  // namespace
}  // namespace tavrin
