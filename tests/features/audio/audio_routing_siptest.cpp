// The audio settings on the real engine: a line's profile naming devices of a
// private PulseAudio (null sinks and a null source, no sound card needed)
// becomes the line's route, a call to the line rings on the profile's ringer,
// and the microphone test records a WAV that the WAV reader measures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/audio/data/audio_settings_notifier.h"
#include "src/features/audio/domain/wav_reader.h"
#include "src/features/audio/presentation/audio_routes.h"
#include "src/features/audio/presentation/audio_routing_service.h"
#include "src/features/autoanswer/data/audio_files_io.h"
#include "src/features/call/data/sip_engine_provider.h"
#include "tests/support/app_container.h"
#include "tests/tavrin_linphone/calls/call_fixture.h"
#include "tests/tavrin_linphone/media/private_pulse.h"
#include "tests/tavrin_linphone/media/pulse_streams.h"
#include "tests/velkira/storage/storage_test_env.h"

using namespace tavrin;
using call_test::CallLog;
using call_test::finished;
using call_test::sippReport;
using media_test::PrivatePulse;
using testing_support::awaitTask;
using testing_support::runUntil;
using testing_support::Sipp;

namespace {

// The library reaches PulseAudio once per process: one server for every test here.
PrivatePulse* pulse = nullptr;

// Starts the private server before the first test and stops it after the last. The tests share it
// because the library connects to PulseAudio only once in a process.
class PulseEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    pulse = new PrivatePulse();
    ASSERT_TRUE(pulse->waitReady()) << pulse->log();
    // A second output, so that the profile's ringer can be told from the default.
    ASSERT_EQ(std::system("pactl load-module module-null-sink sink_name=timbre "
                          "sink_properties=device.description=Timbre >/dev/null"),
              0);
  }
  // The pointer is cleared too, so nothing can use the server after it has stopped.
  void TearDown() override {
    delete pulse;
    pulse = nullptr;
  }
};

// Registered while the program's globals are initialised, before the tests run. GoogleTest takes
// ownership of the environment, so it is not deleted here.
const auto* const registered = ::testing::AddGlobalTestEnvironment(new PulseEnvironment);

// What a shell command printed, without the line's end.
std::string printedBy(const std::string& command) {
  // The output's end is cut off because the result is compared with device names and put into
  // further commands.
  std::string out = media_test::shellOutput(command);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// The line's id, used for its assignments, its route and the calls made to it.
constexpr const char* kLine = "ana";

// Gives the settings container and the SIP calls the same real engine and the same line, so that a
// profile saved through the notifiers can be seen at work in a call.
class AudioOnTheEngine : public call_test::EngineCalls {
 protected:
  void SetUp() override {
    // The base class prepares the calls first; the line is registered on what it sets up.
    EngineCalls::SetUp();
    const SipAccount account = lineAt(kLine, kLine);
    registerLine(*engine, account);
    // The lambda keeps its own shared pointer, so the engine lives at least as long as the
    // override, and hands it out as the interface.
    container.overrideWith(sipEngineProvider, [e = engine](platform::state::Ref&) {
      return std::shared_ptr<SipEngine>(e);
    });
    testing_support::useKeyringOnly(container, std::make_shared<MemorySecretStore>());
    // The registered account is also imported, because the routes are worked out from the accounts
    // in the container, not from the engine's lines.
    auto imported = container.notifier(accountsProvider)
                        .import({SipAccountModel(account, false, std::nullopt)}, {}, false);
    ASSERT_TRUE(awaitTask(imported).isSuccess());
    // Read once here. device() searches this list, so a test that adds devices has to read it
    // again.
    devices = awaitTask(engine->audioDevices(true));
  }
  // The container goes first, while the engine its services use is still there. Settling ends
  // their pending work before the base class takes the calls down.
  void TearDown() override {
    container.dispose();
    StorageTestEnv::settle();
    EngineCalls::TearDown();
  }

  // Looks a device up by the name the engine gives it, since the test does not know the id
  // beforehand. A missing name marks the test as failed but does not stop it, and the choice
  // returned is empty.
  DeviceChoice device(const std::string& name) const {
    for (const AudioDevice& d : devices) {
      if (d.name == name) return {d.id, d.name};
    }
    ADD_FAILURE() << "no device " << name << " in " << ::testing::PrintToString(devices);
    return {};
  }
  // Asks the library itself which ringer is set, so the check does not rest on what the engine
  // class believes. No device gives an empty text.
  std::string ringerDevice() const {
    const char* id = probe.fn<decltype(&linphone_core_get_ringer_device)>(
        "linphone_core_get_ringer_device")(engine->nativeCore());
    return id ? id : "";
  }

  using StorageTestEnv = testing_support::StorageTestEnv;

  // Declared before the call log, which keeps a reference to it. It is created with the fixture,
  // and by then the environment's server is already running.
  std::shared_ptr<LinphoneSipEngine> engine = newEngine();
  StorageTestEnv storage;
  CallLog calls{*engine};
  platform::state::Container container;
  std::vector<AudioDevice> devices;
};

TEST_F(AudioOnTheEngine, TheLinesProfileChoosesTheDevicesAndTheRinger) {
  const std::string defaultRinger = ringerDevice();
  const DeviceChoice bell = device("Timbre");
  // If both were the same, the check during the call would pass even with the route ignored.
  ASSERT_NE(bell.id, defaultRinger) << "the ringer's sink must not be the default";
  const DeviceChoice mic = device("Null Input");
  auto& audio = container.notifier(audioSettingsProvider);
  awaitTask(audio.saveProfile({"ap-1", "Escritorio", mic, std::nullopt, bell}));
  awaitTask(audio.assign(CascadeLevel::line, kLine, "ap-1"));
  std::vector<std::string> notices;
  // Listens before the service starts, so that an early notice would not be missed.
  auto noticeSub = container.listen(
      audioNoticeProvider,
      [&](const auto&, const std::optional<std::string>& n) { notices.push_back(n.value_or("")); });
  container.read(audioRoutingServiceProvider);  // as the app services start it

  const OrderedMap<AudioRoute>& routes = container.read(audioRoutesProvider);
  ASSERT_EQ(routes.count(kLine), 1u);
  // The output stays empty because the profile leaves it to the system.
  EXPECT_EQ(routes.at(kLine), (AudioRoute{.input = mic.id, .ringer = bell.id}));

  Sipp caller(callerThroughKamailio("uac_call_declined.xml", kLine));
  const std::string id = calls.waitForCall(0);
  ASSERT_FALSE(id.empty()) << sippReport(caller);
  // Checked while the call still rings: the route must have put the profile's ringer in place by
  // now.
  EXPECT_EQ(ringerDevice(), bell.id);
  awaitTask(engine->hangup(id, false));
  EXPECT_TRUE(finished(caller));
  // Both devices were there: the device check said nothing.
  testing_support::settleApp();
  EXPECT_THAT(notices, testing::IsEmpty());
}

TEST_F(AudioOnTheEngine, AMissingRingerRingsOnTheDefaultWithANotice) {
  const std::string defaultRinger = ringerDevice();
  auto& audio = container.notifier(audioSettingsProvider);
  // No device has this id, as if the headset had been taken away after the profile was saved.
  awaitTask(audio.saveProfile({"ap-1", "Auriculares", std::nullopt, std::nullopt,
                               DeviceChoice{"no-esta", "Vincha (USB)"}}));
  // Assigned globally: the line has no choice of its own, so the profile reaches it from there.
  awaitTask(audio.assign(CascadeLevel::global, std::nullopt, "ap-1"));
  std::vector<std::string> notices;
  auto noticeSub = container.listen(
      audioNoticeProvider,
      [&](const auto&, const std::optional<std::string>& n) { notices.push_back(n.value_or("")); });
  container.read(audioRoutingServiceProvider);

  Sipp caller(callerThroughKamailio("uac_call_declined.xml", kLine));
  const std::string id = calls.waitForCall(0);
  ASSERT_FALSE(id.empty()) << sippReport(caller);
  EXPECT_EQ(ringerDevice(), defaultRinger);
  // The ringing does not wait for the device check, so the notice may come a little after the
  // call.
  ASSERT_TRUE(runUntil([&] { return !notices.empty(); }, 5000));
  EXPECT_THAT(notices, testing::ElementsAre("El timbre de \"Auriculares\" (Vincha) no está "
                                            "conectado: suena en el del sistema"));
  awaitTask(engine->hangup(id, false));
  EXPECT_TRUE(finished(caller));
}

TEST_F(AudioOnTheEngine,
       AHeadsetUnpluggedFallsBackToTheDefaultsWithANoticeAndIsUsedOncePluggedAgain) {
  // Read before the headset exists, so these are the devices a call must fall back to without it.
  const std::string defaultSink = printedBy("pactl get-default-sink");
  const std::string defaultSource = printedBy("pactl get-default-source");
  // The headset's two devices, as modules of the server: loaded is plugged in.
  std::vector<std::string> modules;
  // Loading a module prints its number, which unplug() needs later. An empty output means that the
  // load failed.
  auto plugIn = [&] {
    modules = {printedBy("pactl load-module module-null-sink sink_name=vincha "
                         "sink_properties=device.description=Vincha"),
               printedBy("pactl load-module module-null-source source_name=vincha_mic "
                         "description=Vincha_mic")};
    return !modules[0].empty() && !modules[1].empty();
  };
  // Stops at the first module that cannot be unloaded; the caller then fails the test.
  auto unplug = [&] {
    bool done = true;
    for (const std::string& m : modules) {
      done = done && std::system(("pactl unload-module " + m).c_str()) == 0;
    }
    return done;
  };
  // The engine learns of a change in the server some time after it happens, so its list is asked
  // for repeatedly, for up to five seconds.
  auto engineListsTheHeadset = [&](bool listed) {
    return runUntil(
        [&] {
          int found = 0;
          // Inside the loop this list hides the parameter of the same name; the return below sees
          // the parameter again.
          for (const std::vector<AudioDevice> listed = awaitTask(engine->audioDevices(false));
               const AudioDevice& d : listed) {
            found += d.name == "Vincha" || d.name == "Vincha_mic";
          }
          // Plugged in means both devices, unplugged means neither. With only one of them listed,
          // the wait goes on.
          return found == (listed ? 2 : 0);
        },
        5000);
  };
  ASSERT_TRUE(plugIn());
  ASSERT_TRUE(engineListsTheHeadset(true)) << "plugged in after the engine started";
  // The list from SetUp is older than the headset, and device() would not find it there.
  devices = awaitTask(engine->audioDevices(false));
  auto& audio = container.notifier(audioSettingsProvider);
  awaitTask(
      audio.saveProfile({"ap-1", "Vincha", device("Vincha_mic"), device("Vincha"), std::nullopt}));
  awaitTask(audio.assign(CascadeLevel::line, kLine, "ap-1"));
  std::vector<std::string> notices;
  auto noticeSub = container.listen(
      audioNoticeProvider,
      [&](const auto&, const std::optional<std::string>& n) { notices.push_back(n.value_or("")); });
  container.read(audioRoutingServiceProvider);

  // The sink and source are PulseAudio's own names, such as "vincha", while the profile and the
  // notices use the descriptions, such as "Vincha". The profile stays the same in all three cases;
  // only the hardware changes.
  const struct {
    const char* name;
    bool plugged;
    std::string sink;
    std::string source;
  } cases[] = {
      {"plugged in", true, "vincha", "vincha_mic"},
      {"unplugged", false, defaultSink, defaultSource},
      {"plugged in again", true, "vincha", "vincha_mic"},
  };
  // Counts the calls: it picks the call to wait for, and 0 marks the first case, whose headset is
  // already plugged in.
  std::size_t n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (n > 0 && !c.plugged) {
      ASSERT_TRUE(unplug());
      ASSERT_TRUE(engineListsTheHeadset(false)) << "the unplugged headset stays listed";
    } else if (n > 0) {
      ASSERT_TRUE(plugIn());
      ASSERT_TRUE(engineListsTheHeadset(true));
    }
    // Emptied before the call, so that each case sees only its own notices.
    notices.clear();
    Sipp caller(callerThroughKamailio("uac_call_waits_bye.xml", kLine));
    const std::string id = calls.waitForCall(n++);
    ASSERT_FALSE(id.empty()) << sippReport(caller);
    awaitTask(static_cast<SipEngine&>(*engine).answer(id));
    ASSERT_TRUE(calls.waitFor(id, CallState::connected));
    // Looks at the streams on the server itself, which shows where the sound really goes and not
    // only what the route says.
    EXPECT_TRUE(media_test::ourPlaybackOn(c.sink));
    EXPECT_TRUE(media_test::ourCaptureOn(c.source));
    // Lets the device check end first; otherwise an empty list could just mean that it has not
    // answered yet.
    testing_support::settleApp();
    if (c.plugged) {
      EXPECT_THAT(notices, testing::IsEmpty());
    } else {
      EXPECT_THAT(notices,
                  testing::ElementsAre("El micrófono de \"Vincha\" (Vincha_mic) no está "
                                       "conectado: se usa en el del sistema",
                                       "La salida de \"Vincha\" (Vincha) no está conectado: "
                                       "se usa en el del sistema"));
    }
    awaitTask(engine->hangup(id, false));
    EXPECT_TRUE(finished(caller));
    // The old playback stream has to be gone before the next case, or its check could find this
    // call's stream instead of the new one.
    runUntil([] { return media_test::ourStreamDevices("sink-inputs").empty(); }, 5000);
  }
}

TEST_F(AudioOnTheEngine, TheMicrophoneTestIsAWavOfTheRecordedLength) {
  const std::string path = microphoneTestPath();
  awaitTask(engine->startMicRecording(path, device("Null Input").id));
  // The condition is never true, so this only runs the loop for 1.5 seconds while the recording
  // goes on.
  runUntil([] { return false; }, 1500);
  const std::chrono::milliseconds recorded = awaitTask(engine->stopMicRecording());
  // Well below the 1.5 seconds waited, which leaves room for a slow start of the microphone.
  ASSERT_GT(recorded.count(), 1000);

  const auto bytes = awaitTask(readAudioFile(path));
  ASSERT_TRUE(bytes);
  // Measured from the file's bytes alone, so it is a second opinion on the length the recorder
  // reported.
  const std::optional<std::chrono::milliseconds> duration = wavDuration(*bytes);
  ASSERT_TRUE(duration);
  // The recorder's own count and the file's declared length agree within a
  // few of the recorder's 20 ms packets.
  EXPECT_NEAR(static_cast<double>(duration->count()), static_cast<double>(recorded.count()), 100)
      << "file " << duration->count() << " ms, recorder " << recorded.count() << " ms";
  // The null source records silence: an envelope of zeros.
  const auto peaks = wavPeaks(*bytes);
  // Without a readable envelope there is nothing to look at, and the next line would read an empty
  // optional.
  ASSERT_TRUE(peaks);
  EXPECT_THAT(*peaks, testing::Each(0.0));
}

}  // namespace
