// "Del sistema" on the real engine: with no device chosen, calls, rings,
// local playback and the microphone test use the desktop's default source
// and sink as they are when each of them starts, never the first device the
// library found, and never an output's monitor as the microphone.
//
// The desktop is a private PulseAudio with two null sinks and two null
// sources, the second of each the default; where this process's streams sit
// is read back from the server (pactl), as the desktop's own mixer shows it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "src/features/diagnostics/domain/health_check.h"
#include "tests/tavrin_linphone/calls/call_fixture.h"
#include "tests/tavrin_linphone/media/private_pulse.h"
#include "tests/tavrin_linphone/media/pulse_streams.h"
#include "tests/tavrin_linphone/media/rtp_peer.h"

using namespace tavrin;
using call_test::CallLog;
using call_test::EngineCalls;
using call_test::finished;
using call_test::sippPeer;
using media_test::ourCaptureOn;
using media_test::ourPlaybackOn;
using media_test::ourStreamDevices;
using media_test::PrivatePulse;
using media_test::pulseDeviceNames;
using media_test::RtpPeer;
using media_test::shellOutput;
using media_test::shellQuietly;
using testing_support::awaitTask;
using testing_support::runFor;
using testing_support::runUntil;
using testing_support::Sipp;

namespace {

// One server per test process (each test runs in its own): the library
// reaches PulseAudio once per process and keeps that server.
PrivatePulse* pulse = nullptr;

// The first sink and source are the server's own null devices; the second of
// each is added here and made the desktop's default, so that the first device
// the library finds is not the default one.
class DesktopEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    pulse = new PrivatePulse();
    ASSERT_TRUE(pulse->waitReady()) << pulse->log();
    ASSERT_TRUE(
        shellQuietly("pactl load-module module-null-sink sink_name=salida_b "
                     "sink_properties=device.description=Salida_B"));
    ASSERT_TRUE(
        shellQuietly("pactl load-module module-null-source source_name=entrada_b "
                     "description=Entrada_B"));
    ASSERT_TRUE(shellQuietly("pactl set-default-sink salida_b"));
    ASSERT_TRUE(shellQuietly("pactl set-default-source entrada_b"));
  }
  void TearDown() override {
    delete pulse;
    pulse = nullptr;
  }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new DesktopEnvironment);

// The name of the server's first sink or source that is not the second one
// (the one the server started with) and no monitor.
std::string firstOf(const std::string& kind, const std::string& second) {
  for (const auto& [index, name] : pulseDeviceNames(kind)) {
    if (name != second && !name.ends_with(".monitor")) return name;
  }
  ADD_FAILURE() << "no first " << kind;
  return "";
}

std::string makeTone(const std::string& path, double seconds, int hertz) {
  if (!shellQuietly("sox -n -r 8000 -c 1 -b 16 '" + path + "' synth " + std::to_string(seconds) +
                    " sine " + std::to_string(hertz) + " vol 0.5")) {
    ADD_FAILURE() << "sox could not write " << path;
  }
  return path;
}

class SystemDevices : public EngineCalls {
 protected:
  void SetUp() override {
    EngineCalls::SetUp();
    firstSink = firstOf("sinks", "salida_b");
    firstSource = firstOf("sources", "entrada_b");
  }
  void startEngine() { registerLine(*engine, lineAt("ana", "ana")); }

  std::string file(const std::string& name) const { return sandboxRoot() + "/" + name; }

  std::shared_ptr<LinphoneSipEngine> engine = newEngine();
  SipEngine& api = *engine;
  CallLog calls{*engine};
  std::string firstSink;
  std::string firstSource;
};

}  // namespace

TEST_F(SystemDevices, CallsRingTalkAndListenOnTheDesktopsDefaultsAsTheyAreAtEachCall) {
  startEngine();
  {
    SCOPED_TRACE("an answered call, the second devices the default");
    Sipp caller(callerThroughKamailio("uac_call_waits_bye.xml", "ana"));
    const std::string id = calls.waitForCall(0);
    ASSERT_FALSE(id.empty()) << call_test::sippReport(caller);
    EXPECT_TRUE(ourPlaybackOn("salida_b")) << "the ring";
    awaitTask(api.answer(id));
    ASSERT_TRUE(calls.waitFor(id, CallState::connected));
    EXPECT_TRUE(ourCaptureOn("entrada_b"));
    EXPECT_TRUE(ourPlaybackOn("salida_b"));
    awaitTask(api.hangup(id));
    EXPECT_TRUE(finished(caller));
  }
  // Headphones unplugged: the desktop goes back to its first devices.
  ASSERT_TRUE(shellQuietly("pactl set-default-sink " + firstSink));
  ASSERT_TRUE(shellQuietly("pactl set-default-source " + firstSource));
  ASSERT_TRUE(runUntil([] { return ourStreamDevices("sink-inputs").empty(); }, 5000));
  {
    SCOPED_TRACE("a placed call after the desktop changed its defaults");
    Sipp bob(
        sippPeer("uas_answer.xml", {{"rtp_port", std::to_string(testing_support::freePort())}}));
    const SipCall placed =
        awaitTask(api.call("sip:bob@127.0.0.1:" + std::to_string(bob.port()), "ana"));
    ASSERT_TRUE(calls.waitFor(placed.id, CallState::connected)) << call_test::sippReport(bob);
    ASSERT_TRUE(call_test::acknowledged(bob));
    EXPECT_TRUE(ourCaptureOn(firstSource));
    EXPECT_TRUE(ourPlaybackOn(firstSink));
    awaitTask(api.hangup(placed.id));
    EXPECT_TRUE(finished(bob));
  }
}

TEST_F(SystemDevices, ALinesDeviceIsUsedWhileItIsThereAndTheDefaultOnceItIsGone) {
  startEngine();
  std::string firstSinkId;
  const std::vector<AudioDevice> devices = awaitTask(api.audioDevices(true));
  for (const AudioDevice& d : devices) {
    if (d.canPlay && d.name == "Null Output") firstSinkId = d.id;  // the server's own
  }
  ASSERT_FALSE(firstSinkId.empty());
  struct Case {
    const char* name;
    std::string output;
    std::string playsOn;
  } cases[] = {
      {"the line's output", firstSinkId, firstSink},
      {"a device that is gone: the desktop's default", "PulseAudio Unknown: Ya no está",
       "salida_b"},
  };
  std::size_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OrderedMap<AudioRoute> routes;
    routes["ana"] = AudioRoute{.output = c.output};
    awaitTask(api.setAudioRoutes(routes));
    Sipp caller(callerThroughKamailio("uac_call_waits_bye.xml", "ana"));
    const std::string id = calls.waitForCall(n++);
    ASSERT_FALSE(id.empty()) << call_test::sippReport(caller);
    awaitTask(api.answer(id));
    ASSERT_TRUE(calls.waitFor(id, CallState::connected));
    EXPECT_TRUE(ourPlaybackOn(c.playsOn));
    EXPECT_TRUE(ourCaptureOn("entrada_b"));
    awaitTask(api.hangup(id));
    EXPECT_TRUE(finished(caller));
    runUntil([] { return ourStreamDevices("sink-inputs").empty(); }, 5000);
  }
}

TEST_F(SystemDevices, TheMicrophoneTestAndPlaybackFollowAHeadsetPluggedInAfterStart) {
  const std::string tone = makeTone(file("tono.wav"), 20, 440);
  auto playAndRecord = [&](const std::string& sink, const std::string& source) {
    platform::Task<void> playing = api.playLocal(tone);
    EXPECT_TRUE(ourPlaybackOn(sink)) << "the playback";
    awaitTask(api.stopLocalPlayback());
    EXPECT_NO_THROW(awaitTask(playing));
    awaitTask(api.startMicRecording(file("prueba.wav")));
    EXPECT_TRUE(ourCaptureOn(source)) << "the microphone test";
    awaitTask(api.stopMicRecording());
    runUntil([] { return ourStreamDevices("source-outputs").empty(); }, 5000);
  };
  {
    SCOPED_TRACE("the default at start");
    playAndRecord("salida_b", "entrada_b");
  }
  // A headset the library has not seen yet becomes the desktop's default.
  ASSERT_TRUE(
      shellQuietly("pactl load-module module-null-sink sink_name=auriculares "
                   "sink_properties=device.description=Auriculares"));
  ASSERT_TRUE(
      shellQuietly("pactl load-module module-null-source source_name=auriculares_mic "
                   "description=Auriculares_mic"));
  ASSERT_TRUE(shellQuietly("pactl set-default-sink auriculares"));
  ASSERT_TRUE(shellQuietly("pactl set-default-source auriculares_mic"));
  {
    SCOPED_TRACE("the headset plugged in");
    playAndRecord("auriculares", "auriculares_mic");
  }
}

// A desktop with no microphone at all: its only sources are the monitors of
// its outputs, and the server makes one of them its default source.
TEST_F(SystemDevices, WithoutAMicrophoneACallSendsSilenceAndTheHealthCheckSaysSo) {
  ASSERT_TRUE(shellQuietly("pactl unload-module module-null-source"));  // both of them
  ASSERT_THAT(shellOutput("pactl get-default-source"), ::testing::HasSubstr(".monitor"));
  startEngine();

  const std::vector<AudioDevice> devices = awaitTask(api.audioDevices(true));
  for (const AudioDevice& d : devices) EXPECT_FALSE(d.canRecord) << d.name << " records";
  HealthInputs inputs;
  inputs.devices = devices;
  HealthCheck audio;
  for (const HealthCheck& c : buildHealthChecks(inputs)) {
    if (c.title == "Audio") audio = c;
  }
  EXPECT_EQ(audio.level, HealthLevel::error);
  EXPECT_EQ(audio.detail, "No hay micrófono.");

  // What plays on the desktop's output is what a monitor taken as the
  // microphone would send the caller back.
  RtpPeer farEnd;
  shellQuietly("pactl set-sink-volume @DEFAULT_SINK@ 100%");
  testing_support::PeerProcess desktopSound(
      std::vector<std::string>{"paplay", makeTone(file("escritorio.wav"), 30, 1000)}, sandboxRoot(),
      "paplay.log");
  Sipp caller(callerWithAudio("media_uac_talks.xml", "ana", farEnd.port(), {"-d", "5000"}));
  const std::string id = calls.waitForCall(0);
  ASSERT_FALSE(id.empty()) << call_test::sippReport(caller);
  awaitTask(api.answer(id));
  ASSERT_TRUE(calls.waitFor(id, CallState::connected));
  EXPECT_TRUE(ourStreamDevices("source-outputs").empty()) << "recording from a monitor";
  ASSERT_TRUE(runUntil([&] { return farEnd.heardSeconds() >= 2; }, 10000))
      << "the call sent " << farEnd.heardSeconds() << " s of audio";
  EXPECT_TRUE(ourStreamDevices("source-outputs").empty()) << "recording from a monitor";
  const std::string heard = farEnd.writeHeard(file("oido.ul"));
  const std::string stat =
      shellOutput("LC_ALL=C sox -t ul -r 8000 -c 1 '" + heard + "' -n stat 2>&1");
  std::smatch rms;
  ASSERT_TRUE(std::regex_search(stat, rms, std::regex(R"(RMS\s+amplitude:\s*([-0-9.naeE]+))")))
      << stat;
  EXPECT_LT(std::strtod(rms[1].str().c_str(), nullptr), 0.001) << "the caller heard: " << stat;
  EXPECT_TRUE(calls.waitFor(id, CallState::ended));
  EXPECT_TRUE(finished(caller));
}
