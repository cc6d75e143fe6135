// The real engine on a desktop whose sound server changes while it runs: a
// server restarted on the same socket, one that starts after the engine, one
// whose devices read alike, and one that accepts the connection and then
// answers nothing. Each test has a PulseAudio of its own (null devices and a
// sine source); where this process's streams sit is read back from the
// server (pactl), as the desktop's own mixer shows it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "tavrin_linphone/src/sound_server.h"
#include "tests/tavrin_linphone/calls/call_fixture.h"
#include "tests/tavrin_linphone/media/private_pulse.h"
#include "tests/tavrin_linphone/media/pulse_streams.h"
#include "tests/tavrin_linphone/media/rtp_peer.h"

// Named, so that its helpers stay its own in a unity batch.
namespace sound_server_test {

using namespace tavrin;
using call_test::CallLog;
using call_test::EngineCalls;
using call_test::finished;
using call_test::sippReport;
using media_test::ourCaptureOn;
using media_test::ourPlaybackOn;
using media_test::ourStreamDevices;
using media_test::PrivatePulse;
using media_test::RtpPeer;
using media_test::shellOutput;
using media_test::shellQuietly;
using testing_support::awaitTask;
using testing_support::runFor;
using testing_support::runUntil;
using testing_support::Sipp;

// The RMS amplitude (0..1) of µ-law audio a far end heard, from `fromSecond` on.
double rmsOf(const std::string& ulawFile, double fromSecond = 0) {
  const std::string stat = shellOutput("LC_ALL=C sox -t ul -r 8000 -c 1 '" + ulawFile +
                                       "' -n trim " + std::to_string(fromSecond) + " stat 2>&1");
  std::smatch rms;
  if (!std::regex_search(stat, rms, std::regex(R"(RMS\s+amplitude:\s*([0-9.]+))"))) return -1;
  return std::strtod(rms[1].str().c_str(), nullptr);
}

class SoundServerChanges : public EngineCalls {
 protected:
  void startEngine() { registerLine(*engine, lineAt("ana", "ana")); }

  // The desk on a (new) server: a second output and a sine microphone beside
  // the server's own null devices, the defaults, so that the first device
  // listed is not the default one.
  void setUpDesk() {
    ASSERT_TRUE(pulse.waitReady()) << pulse.log();
    ASSERT_TRUE(
        shellQuietly("pactl load-module module-null-sink sink_name=salida_b "
                     "sink_properties=device.description=Salida_B"));
    ASSERT_TRUE(shellQuietly(
        "pactl load-module module-sine-source source_name=seno frequency=440 rate=8000"));
    ASSERT_TRUE(shellQuietly("pactl set-default-sink salida_b"));
    ASSERT_TRUE(shellQuietly("pactl set-default-source seno"));
  }
  // Whether the engine's device list comes to hold a device of that name
  // within 5 s (it follows the server's events; nothing asks it to look).
  bool engineLists(const std::string& name) {
    return runUntil(
        [&] {
          for (const std::vector<AudioDevice> listed = awaitTask(api.audioDevices(false));
               const AudioDevice& d : listed) {
            if (d.name == name) return true;
          }
          return false;
        },
        5000);
  }

  // A call from a caller whose far end keeps the audio it receives:
  // answered, its ring on `ringsOn`, its streams on the two devices, and the
  // caller hears the sine microphone.
  void answeredCallIsOn(const std::string& sink, const std::string& source, std::size_t n) {
    RtpPeer farEnd;
    Sipp caller(callerWithAudio("media_uac_talks.xml", "ana", farEnd.port(), {"-d", "3000"}));
    const std::string id = calls.waitForCall(n);
    ASSERT_FALSE(id.empty()) << sippReport(caller);
    EXPECT_TRUE(ourPlaybackOn(sink)) << "the ring";
    awaitTask(api.answer(id));
    ASSERT_TRUE(calls.waitFor(id, CallState::connected));
    EXPECT_TRUE(ourCaptureOn(source));
    EXPECT_TRUE(ourPlaybackOn(sink));
    ASSERT_TRUE(runUntil([&] { return farEnd.heardSeconds() >= 2; }, 10000))
        << "the call sent " << farEnd.heardSeconds() << " s of audio";
    const double rms = rmsOf(farEnd.writeHeard(sandboxRoot() + "/oido-" + std::to_string(n)));
    EXPECT_GT(rms, 0.02) << "the caller heard no microphone";
    EXPECT_TRUE(calls.waitFor(id, CallState::ended));
    EXPECT_TRUE(finished(caller));
    runUntil([] { return ourStreamDevices("sink-inputs").empty(); }, 5000);
  }

  // The desk's server up, and the engine on it listing its devices.
  void deskAndEngineUp() {
    pulse.start();
    ASSERT_NO_FATAL_FAILURE(setUpDesk());
    startEngine();
    ASSERT_TRUE(engineLists("Salida_B"));
  }
  // The server ends: its devices leave the engine's list by themselves.
  void serverGoes() {
    pulse.stop();
    ASSERT_TRUE(runUntil([&] { return !engineLists("Salida_B"); }, 5000))
        << "the gone server's devices stay listed";
  }

  PrivatePulse pulse{false};
  std::shared_ptr<LinphoneSipEngine> engine = newEngine();
  SipEngine& api = *engine;
  CallLog calls{*engine};
};

TEST_F(SoundServerChanges, AServerRestartedTwiceIsTheNextCallsRingAndMicrophone) {
  ASSERT_NO_FATAL_FAILURE(deskAndEngineUp());
  for (int restart = 1; restart <= 2; ++restart) {
    SCOPED_TRACE("restart " + std::to_string(restart));
    ASSERT_NO_FATAL_FAILURE(serverGoes());
    pulse.start();
    ASSERT_NO_FATAL_FAILURE(setUpDesk());
    ASSERT_TRUE(engineLists("Salida_B")) << "the new server's devices are not listed";
  }
  answeredCallIsOn("salida_b", "seno", 0);
}

TEST_F(SoundServerChanges, ACallInProgressTakesUpTheRestartedServersDevices) {
  ASSERT_NO_FATAL_FAILURE(deskAndEngineUp());
  RtpPeer farEnd;
  Sipp caller(callerWithAudio("media_uac_waits_bye.xml", "ana", farEnd.port()));
  const std::string id = calls.waitForCall(0);
  ASSERT_FALSE(id.empty()) << sippReport(caller);
  awaitTask(api.answer(id));
  ASSERT_TRUE(calls.waitFor(id, CallState::connected));
  ASSERT_TRUE(ourCaptureOn("seno"));
  ASSERT_TRUE(ourPlaybackOn("salida_b"));

  ASSERT_NO_FATAL_FAILURE(serverGoes());
  pulse.start();
  ASSERT_NO_FATAL_FAILURE(setUpDesk());
  ASSERT_TRUE(engineLists("Salida_B"));
  // The same call, on the new server's devices.
  EXPECT_TRUE(ourCaptureOn("seno")) << "the call's microphone after the restart";
  EXPECT_TRUE(ourPlaybackOn("salida_b")) << "the call's output after the restart";
  const double restartedAt = farEnd.heardSeconds();
  ASSERT_TRUE(runUntil([&] { return farEnd.heardSeconds() >= restartedAt + 2; }, 10000));
  const double rms = rmsOf(farEnd.writeHeard(sandboxRoot() + "/oido"), restartedAt + 0.5);
  EXPECT_GT(rms, 0.02) << "after the restart the caller heard no microphone";
  awaitTask(api.hangup(id));
  EXPECT_TRUE(finished(caller));
}

TEST_F(SoundServerChanges, WhileTheServerIsAwayACallConnectsAndTheHealthCheckSaysSo) {
  ASSERT_NO_FATAL_FAILURE(deskAndEngineUp());
  ASSERT_NO_FATAL_FAILURE(serverGoes());
  // What the "Audio" check counts: no microphone and no output.
  for (const std::vector<AudioDevice> listed = awaitTask(api.audioDevices(true));
       const AudioDevice& d : listed) {
    EXPECT_FALSE(d.canRecord || d.canPlay) << d.name << " is listed with no server";
  }
  RtpPeer farEnd;
  Sipp caller(callerWithAudio("media_uac_talks.xml", "ana", farEnd.port(), {"-d", "3000"}));
  const std::string id = calls.waitForCall(0);
  ASSERT_FALSE(id.empty()) << sippReport(caller);
  awaitTask(api.answer(id));
  ASSERT_TRUE(calls.waitFor(id, CallState::connected));
  // Silence, but audio: the caller's line is not dead.
  EXPECT_TRUE(runUntil([&] { return farEnd.heardSeconds() >= 1; }, 10000))
      << "the call sent " << farEnd.heardSeconds() << " s of audio";
  EXPECT_TRUE(calls.waitFor(id, CallState::ended));
  EXPECT_TRUE(finished(caller));
}

TEST_F(SoundServerChanges, AServerThatStartsAfterTheEngineHasTheFirstCallOnItsDefaults) {
  startEngine();
  // While there is none, nothing asks for it: its socket's appearing is waited for.
  SoundServer* server = SoundServer::get();
  ASSERT_NE(server, nullptr);
  runFor(200);
  const std::uint64_t attemptsBefore = server->attempts();
  runFor(2000);
  EXPECT_EQ(server->attempts(), attemptsBefore) << "an absent server was asked for again";
  pulse.start();
  ASSERT_NO_FATAL_FAILURE(setUpDesk());
  ASSERT_TRUE(engineLists("Salida_B"));
  answeredCallIsOn("salida_b", "seno", 0);
}

TEST_F(SoundServerChanges, OfDevicesThatReadAlikeTheCallTakesTheDefaultOnes) {
  pulse.start();
  ASSERT_TRUE(pulse.waitReady()) << pulse.log();
  ASSERT_TRUE(shellQuietly(
      "pactl load-module module-sine-source source_name=seno frequency=440 rate=8000"));
  for (const std::string suffix : {"a", "b"}) {
    ASSERT_TRUE(shellQuietly("pactl load-module module-null-sink sink_name=vincha_" + suffix +
                             " sink_properties=device.description=Vincha"));
    ASSERT_TRUE(
        shellQuietly("pactl load-module module-remap-source master=seno source_name=vincha_mic_" +
                     suffix + " source_properties=device.description=Vincha_mic"));
  }
  ASSERT_TRUE(shellQuietly("pactl set-default-sink vincha_b"));
  ASSERT_TRUE(shellQuietly("pactl set-default-source vincha_mic_b"));
  startEngine();
  ASSERT_TRUE(engineLists("Vincha"));
  answeredCallIsOn("vincha_b", "vincha_mic_b", 0);
}

TEST_F(SoundServerChanges, AServerThatAnswersNothingDoesNotHoldTheAnswer) {
  ASSERT_NO_FATAL_FAILURE(deskAndEngineUp());
  Sipp caller(callerThroughKamailio("uac_call_waits_bye.xml", "ana"));
  const std::string id = calls.waitForCall(0);
  ASSERT_FALSE(id.empty()) << sippReport(caller);
  ASSERT_TRUE(ourPlaybackOn("salida_b")) << "the ring";
  pulse.pause();

  // The main loop's longest pause from here to a second after the answer,
  // and a watchdog for a loop that never comes back.
  using Clock = std::chrono::steady_clock;
  Clock::time_point last = Clock::now();
  Clock::duration longest{};
  platform::Timer beat = platform::Timer::periodic(5, [&] {
    const Clock::time_point now = Clock::now();
    longest = std::max(longest, now - last);
    last = now;
  });
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 200 && !done; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (done) return;
    std::fprintf(stderr, "the main loop was held for over 20 s by a silent sound server\n");
    std::_Exit(1);
  });
  awaitTask(api.answer(id));
  const bool connected = calls.waitFor(id, CallState::connected);
  runFor(1000);
  done = true;
  watchdog.join();
  beat.cancel();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(longest).count();
  std::printf("the main loop's longest pause while answering: %lld ms\n",
              static_cast<long long>(ms));
  RecordProperty("longest_pause_ms", static_cast<int>(ms));
  EXPECT_TRUE(connected);
  EXPECT_LT(ms, 2000) << "the answer waited on the sound server";
  pulse.resume();
  awaitTask(api.hangup(id));
  EXPECT_TRUE(finished(caller));
}

}  // namespace sound_server_test
