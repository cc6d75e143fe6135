// Audio of a connected call on the real engine: a greeting played into the
// call and the call's recording. A sipp caller reaches the engine through
// kamailio; its audio is a socket of the test, which hears what the engine
// sends and speaks a tone back. Sound is measured with sox.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>

#include "platform/async/subscription.h"
#include "tests/tavrin_linphone/calls/call_fixture.h"
#include "tests/tavrin_linphone/media/rtp_peer.h"
#include "tests/tavrin_linphone/media/shared_pulse.h"
#include "tests/tavrin_linphone/media/sink_monitor.h"

using namespace tavrin;
using call_test::CallLog;
using call_test::EngineCalls;
using call_test::finished;
using media_test::RtpPeer;
using media_test::SharedPulse;
using media_test::SinkMonitor;
using testing_support::awaitTask;
using testing_support::runFor;
using testing_support::runUntil;
using testing_support::Sipp;
namespace fs = std::filesystem;

namespace {

// What sox reads of the sound part of a file, its silence at either end and
// in between taken out. soxInput names the file with its format options.
struct Sound {
  double seconds = 0;
  double rms = 0;    // 0..1 of full scale
  double hertz = 0;  // sox's rough frequency
};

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
    if (!std::regex_search(out, m, std::regex(std::string(name) + R"(:\s*([-0-9.]+))"))) {
      return 0.0;
    }
    try {
      return std::stod(m[1].str());
    } catch (const std::exception&) {
      return 0.0;  // the "-nan" of a file without sound
    }
  };
  return {field(R"(Length \(seconds\))"), field(R"(RMS\s+amplitude)"),
          field(R"(Rough\s+frequency)")};
}

std::ostream& operator<<(std::ostream& out, const Sound& s) {
  return out << s.seconds << " s, rms " << s.rms << ", " << s.hertz << " Hz";
}

// A mono 8 kHz WAV tone at half of full scale, made by sox.
std::string makeTone(const std::string& path, double seconds, int hertz) {
  const std::string command = "sox -n -r 8000 -c 1 -b 16 '" + path + "' synth " +
                              std::to_string(seconds) + " sine " + std::to_string(hertz) +
                              " vol 0.5 >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("sox could not write " + path);
  return path;
}

// When a task finished, on the engine's clock.
platform::Task<void> noteEnd(platform::Task<void> task, std::optional<platform::TimePoint>& at) {
  try {
    co_await task;
  } catch (...) {
    at = platform::now();
    throw;
  }
  at = platform::now();
}

class CallMedia : public EngineCalls {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SharedPulse::server().waitReady()) << SharedPulse::server().log();
    EngineCalls::SetUp();
    registerLine(*engine, lineAt("ana", "ana"));
  }

  // A caller to "ana" whose audio is the far end's socket; it hangs up after
  // talking for talkMs.
  Sipp caller(int talkMs) {
    return Sipp(callerWithAudio("media_uac_talks.xml", "ana", farEnd.port(),
                                {"-d", std::to_string(talkMs)}));
  }

  // A caller as above that first accepts one re-INVITE of the engine's, then
  // talks for talkMs and hangs up.
  Sipp renegotiatingCaller(int talkMs) {
    return Sipp(callerWithAudio("media_uac_talks_renegotiated.xml", "ana", farEnd.port(),
                                {"-d", std::to_string(talkMs)}));
  }

  // Rings, is answered (into recordTo when given) and is connected; its id.
  std::string connectedCall(Sipp& from, std::optional<std::string> recordTo = std::nullopt) {
    const std::string id = calls.waitForCall(0);
    if (id.empty()) {
      ADD_FAILURE() << call_test::sippReport(from);
      return id;
    }
    awaitTask(api.answer(id, recordTo));
    EXPECT_TRUE(calls.waitFor(id, CallState::connected)) << call_test::sippReport(from);
    return id;
  }

  // The engine's audio port, from the answer the caller received.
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

  std::string file(const std::string& name) const { return sandboxRoot() + "/" + name; }

  RtpPeer farEnd;
  std::shared_ptr<LinphoneSipEngine> engine = newEngine();
  SipEngine& api = *engine;
  CallLog calls{*engine};
};

}  // namespace

TEST_F(CallMedia, AGreetingPlaysIntoTheCallToItsEnd) {
  const std::string greeting = makeTone(file("saludo.wav"), 1.0, 1000);
  Sipp from = caller(4000);
  const std::string id = connectedCall(from);
  ASSERT_FALSE(id.empty());

  const platform::Task<void> playing = api.playToCall(id, greeting);
  EXPECT_FALSE(playing.isDone());
  awaitTask(playing, 1000 + 3000 + 500);
  // Over before the caller hung up: it ended with the file.
  EXPECT_EQ(calls.latest(id)->state, CallState::connected);

  ASSERT_TRUE(calls.waitFor(id, CallState::ended));
  EXPECT_TRUE(finished(from));
  const Sound heard = soundOf("-t ul -r 8000 -c 1 " + farEnd.writeHeard(file("oido.ul")));
  EXPECT_NEAR(heard.seconds, 1.0, 0.3) << heard;
  EXPECT_GT(heard.rms, 0.2) << heard;
  EXPECT_NEAR(heard.hertz, 1000, 100) << heard;
}

TEST_F(CallMedia, AGreetingEndsWithinAPollWhenTheCallerHangsUp) {
  const std::string greeting = makeTone(file("largo.wav"), 8.0, 1000);
  Sipp from = caller(2000);
  const std::string id = connectedCall(from);
  ASSERT_FALSE(id.empty());

  std::optional<platform::TimePoint> hungUpAt, doneAt;
  const platform::Subscription ends = api.callUpdates().listen([&](const SipCall& c) {
    if (c.id == id && c.state == CallState::ended && !hungUpAt) hungUpAt = platform::now();
  });
  const platform::Task<void> playing = noteEnd(api.playToCall(id, greeting), doneAt);
  runFor(1000);
  EXPECT_FALSE(playing.isDone());

  ASSERT_TRUE(calls.waitFor(id, CallState::ended)) << call_test::sippReport(from);
  EXPECT_EQ(calls.latest(id)->endReason, "Colgó el otro lado");
  awaitTask(playing, 1000);
  ASSERT_TRUE(hungUpAt && doneAt);
  const auto afterHangUp =
      std::chrono::duration_cast<std::chrono::milliseconds>(*doneAt - *hungUpAt);
  RecordProperty("ms_after_hang_up", static_cast<int>(afterHangUp.count()));
  // Six seconds of the greeting were left; the next poll noticed the end.
  EXPECT_LT(afterHangUp.count(), 1000);
  EXPECT_TRUE(finished(from));

  // The caller heard the greeting until it hung up.
  const Sound heard = soundOf("-t ul -r 8000 -c 1 " + farEnd.writeHeard(file("oido.ul")));
  EXPECT_NEAR(heard.seconds, 2.0, 0.6) << heard;
  EXPECT_NEAR(heard.hertz, 1000, 100) << heard;
}

TEST_F(CallMedia, ARecordingHoldsTheCallersVoice) {
  const std::string recording = file("grabaciones/llamada.wav");
  Sipp from = caller(3000);
  const std::string id = connectedCall(from, recording);
  ASSERT_FALSE(id.empty());

  farEnd.speak(enginePort(from), 700, 0.5);
  awaitTask(api.startRecording(id));
  ASSERT_TRUE(calls.waitFor(id, CallState::ended)) << call_test::sippReport(from);
  farEnd.stopSpeaking();
  EXPECT_TRUE(finished(from));
  EXPECT_GT(farEnd.sentFrames(), 100);

  const double talked = std::chrono::duration<double>(*calls.latest(id)->talkTime()).count();
  ASSERT_TRUE(runUntil([&] { return call_test::wavSeconds(recording) > 0; })) << recording;
  EXPECT_NEAR(call_test::wavSeconds(recording), talked, 0.5);
  const Sound voice = soundOf("'" + recording + "'");
  EXPECT_NEAR(voice.seconds, talked, 0.8) << voice;
  EXPECT_GT(voice.rms, 0.1) << voice;
  EXPECT_NEAR(voice.hertz, 700, 70) << voice;
}

// A call answered into a record file is the answering machine's: muted both
// ways, it records the caller in full while nothing of it reaches the
// operator's output; unmuting its speaker gives the operator the caller again.
TEST_F(CallMedia, ACallAnsweredToBeRecordedIsHeardOnlyByItsRecording) {
  const std::string recording = file("mensajes/llamada.wav");
  Sipp from = renegotiatingCaller(5000);
  const std::string id = connectedCall(from, recording);
  ASSERT_FALSE(id.empty());
  awaitTask(api.setMute(id, true));
  awaitTask(api.setSpeakerMuted(id, true));
  // The devices the engine offers never include its silent output.
  for (const std::vector<AudioDevice> listed = awaitTask(api.audioDevices(true));
       const AudioDevice& device : listed) {
    EXPECT_NE(device.name, "Sin salida") << device.id;
  }

  farEnd.speak(enginePort(from), 700, 0.5);
  awaitTask(api.startRecording(id));
  std::optional<SinkMonitor> desk;
  desk.emplace(sandboxRoot(), "mudo.raw", 2000);
  runFor(2000);
  desk->finish();
  EXPECT_GT(desk->markerRms(), 0.05) << "the operator's output was not recorded";
  EXPECT_LT(desk->rmsAround(700), 0.02) << "the operator's output played the call";

  awaitTask(api.setSpeakerMuted(id, false));
  // The audio restarts once the re-INVITE is acknowledged.
  ASSERT_TRUE(runUntil([&] { return !engine_test::receivedRequests(from, "ACK").empty(); }))
      << "no renegotiation: " << call_test::sippReport(from);
  desk.emplace(sandboxRoot(), "oido.raw", 4000);
  runFor(4000);
  desk->finish();
  EXPECT_GT(desk->markerRms(), 0.05) << "the operator's output was not recorded";
  EXPECT_GT(desk->rmsAround(700), 0.1) << "the operator does not hear the caller";

  ASSERT_TRUE(calls.waitFor(id, CallState::ended)) << call_test::sippReport(from);
  farEnd.stopSpeaking();
  EXPECT_TRUE(finished(from));
  // The recording holds the caller while muted and after, across the
  // renegotiation (which drops a moment of it).
  ASSERT_TRUE(runUntil([&] { return call_test::wavSeconds(recording) > 0; })) << recording;
  const Sound voice = soundOf("'" + recording + "'");
  EXPECT_GT(voice.seconds, 5.0) << voice;
  EXPECT_GT(voice.rms, 0.1) << voice;
  EXPECT_NEAR(voice.hertz, 700, 70) << voice;
}

TEST_F(CallMedia, StopRecordingEndsTheRecordingWhileTheCallGoesOn) {
  const std::string recording = file("parcial.wav");
  Sipp from = caller(3500);
  const std::string id = connectedCall(from, recording);
  ASSERT_FALSE(id.empty());

  farEnd.speak(enginePort(from), 700, 0.5);
  awaitTask(api.startRecording(id));
  runFor(1000);
  awaitTask(api.stopRecording(id));
  const double recorded = call_test::wavSeconds(recording);
  EXPECT_NEAR(recorded, 1.0, 0.4);
  // Stopping again, or a call the engine does not know, is no error.
  awaitTask(api.stopRecording(id));
  awaitTask(api.stopRecording("lp-0-99"));

  ASSERT_TRUE(calls.waitFor(id, CallState::ended)) << call_test::sippReport(from);
  EXPECT_TRUE(finished(from));
  EXPECT_EQ(call_test::wavSeconds(recording), recorded);
  const Sound voice = soundOf("'" + recording + "'");
  EXPECT_NEAR(voice.hertz, 700, 70) << voice;
}

TEST_F(CallMedia, FailuresNameTheirCauseAndLeaveTheCallAlone) {
  const std::string greeting = makeTone(file("saludo.wav"), 0.5, 1000);
  Sipp from = caller(5000);
  const std::string id = calls.waitForCall(0);
  ASSERT_FALSE(id.empty()) << call_test::sippReport(from);
  // A ringing call has no audio yet to play into.
  EXPECT_EQ(failureOf(api.playToCall(id, greeting)), "No se pudo abrir el audio " + greeting);
  awaitTask(api.answer(id, file("grabacion.wav")));
  ASSERT_TRUE(calls.waitFor(id, CallState::connected)) << call_test::sippReport(from);

  EXPECT_EQ(failureOf(api.playToCall("lp-0-99", greeting)), "No existe la llamada lp-0-99");
  EXPECT_EQ(failureOf(api.startRecording("lp-0-99")), "No existe la llamada lp-0-99");

  const std::string missing = file("no/esta.wav");
  EXPECT_EQ(failureOf(api.playToCall(id, missing)), "No existe el archivo " + missing);
  EXPECT_FALSE(fs::exists(file("no")));
  // A folder is no file either (the library would "play" it and report success).
  const std::string folder = file("carpeta.wav");
  fs::create_directory(folder);
  EXPECT_EQ(failureOf(api.playToCall(id, folder)), "No existe el archivo " + folder);

  const std::string bogus = file("roto.mkv");
  std::ofstream(bogus) << "esto no es audio";
  EXPECT_EQ(failureOf(api.playToCall(id, bogus)), "No se pudo abrir el audio " + bogus);

  // The call goes on, and its player still plays.
  EXPECT_EQ(calls.latest(id)->state, CallState::connected);
  awaitTask(api.playToCall(id, greeting), 4000);
  EXPECT_FALSE(fs::exists(file("grabacion.wav")));  // nothing recorded without startRecording

  ASSERT_TRUE(calls.waitFor(id, CallState::ended)) << call_test::sippReport(from);
  EXPECT_TRUE(finished(from));
  // Once the call is over it is gone for these operations.
  EXPECT_EQ(failureOf(api.playToCall(id, greeting)), "No existe la llamada " + id);
  EXPECT_EQ(failureOf(api.startRecording(id)), "No existe la llamada " + id);
  awaitTask(api.stopRecording(id));
}
