// Calls on the real engine: incoming calls from sipp through kamailio (or
// straight to the engine, with the headers a PBX would send), outgoing calls
// to sipp callees, and two engines calling each other through kamailio.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tavrin_sip/src/ringtone_key.h"
#include "tavrin_sip/src/sip_exception.h"
#include "tests/tavrin_linphone/calls/call_fixture.h"

using namespace tavrin;
using call_test::acknowledged;
using call_test::CallLog;
using call_test::EngineCalls;
using call_test::finished;
using call_test::RtpSink;
using call_test::sippPeer;
using engine_test::header;
using engine_test::receivedRequests;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using testing_support::awaitTask;
using testing_support::runFor;
using testing_support::runUntil;
using testing_support::Sipp;

namespace {

class IncomingCalls : public EngineCalls {
 protected:
  void SetUp() override {
    EngineCalls::SetUp();
    registerLine(*engine, lineAt("ana", "ana"));
    registerLine(*engine, lineAt("beto", "beto"));
  }

  std::shared_ptr<LinphoneSipEngine> engine = newEngine();
  SipEngine& api = *engine;  // the interface, with its default arguments
  CallLog calls{*engine};
};

class OutgoingCalls : public EngineCalls {
 protected:
  void SetUp() override {
    EngineCalls::SetUp();
    registerLine(*engine, lineAt("ana", "ana"));
  }

  // A callee scenario whose audio goes to rtpPort (a free port nobody reads
  // when not given).
  Sipp callee(const std::string& scenario, std::vector<std::string> extra = {},
              std::optional<int> rtpPort = std::nullopt) {
    return Sipp(sippPeer(
        scenario, {{"rtp_port", std::to_string(rtpPort.value_or(testing_support::freePort()))}}, "",
        std::move(extra)));
  }
  static std::string uriOf(const Sipp& sipp) {
    return "sip:bob@127.0.0.1:" + std::to_string(sipp.port());
  }

  std::shared_ptr<LinphoneSipEngine> engine = newEngine();
  SipEngine& api = *engine;  // the interface, with its default arguments
  CallLog calls{*engine};
};

// Whether a dialog's Contact header is the line's own URI and nothing more:
// "<sip:user@host:port;...;zline=line...>" with no header parameter after it
// (none of the registrar's "expires", "received" or instance id).
::testing::AssertionResult isLinesOwnContact(const std::string& contact, const std::string& user,
                                             const std::string& line) {
  const std::regex own("^<sip:" + user + "@[^;>]+(;[^>]*)?;zline=" + line + "(;[^>]*)?>$");
  if (std::regex_match(contact, own)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "Contact: " << contact;
}

// The files mapped into this process (/proc/self/maps), by their real path.
std::set<std::string> mappedFiles() {
  std::set<std::string> out;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    const std::size_t path = line.find('/');
    if (path != std::string::npos) out.insert(line.substr(path));
  }
  return out;
}

// The shared objects the dynamic loader maps for a library by its links alone
// (what ldd lists), by their real path: what opening it costs, whatever the
// program then does.
std::set<std::string> linkedObjectsOf(const std::string& library) {
  std::set<std::string> out;
  const std::string command = "ldd '" + library + "'";
  FILE* ldd = ::popen(command.c_str(), "r");
  if (!ldd) return out;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, ldd)) {
    const std::string line = buffer;
    const std::size_t arrow = line.find("=> /");
    if (arrow == std::string::npos) continue;
    const std::string path = line.substr(arrow + 3, line.find(" (", arrow) - arrow - 3);
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(path, error);
    if (!error) out.insert(real.string());
  }
  ::pclose(ldd);
  return out;
}

// A video output's pieces: mediastreamer's plug-ins, and the Qt and OpenGL
// libraries its Qt/OpenGL output brings.
bool isVideoOutputPiece(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  return path.find("/mediastreamer/plugins/") != std::string::npos || name.starts_with("libQt5") ||
         name.starts_with("libGL") || name.starts_with("libmsqogl");
}

}  // namespace

// ---------------------------------------------------------------- incoming

TEST_F(IncomingCalls, RingsOnItsLineIsAnsweredAndEndsWhenTheCallerHangsUp) {
  Sipp caller(callerThroughKamailio("uac_call_hangs_up.xml", "beto", {"-d", "1000"}));
  const std::string id = calls.waitForCall(0);
  ASSERT_FALSE(id.empty()) << caller.process().output();

  const SipCall ringing = calls.snapshots.front();
  EXPECT_THAT(ringing.id, StartsWith("lp-"));
  EXPECT_THAT(ringing.id, EndsWith("-1"));
  EXPECT_EQ(ringing.accountId, "beto");
  EXPECT_EQ(ringing.direction, CallDirection::incoming);
  EXPECT_EQ(ringing.state, CallState::incoming);
  EXPECT_THAT(ringing.remoteUri, StartsWith("sip:llamante@127.0.0.1"));
  EXPECT_EQ(ringing.remoteDisplayName, "Llamante");
  ASSERT_EQ(api.activeCalls().size(), 1u);

  awaitTask(api.answer(id));
  ASSERT_TRUE(calls.waitFor(id, CallState::ended)) << caller.process().output();
  EXPECT_TRUE(finished(caller));

  EXPECT_THAT(calls.statesOf(id), ElementsAre("incoming", "connected", "ended"));
  const SipCall end = *calls.latest(id);
  EXPECT_EQ(end.endReason, "Colgó el otro lado");
  EXPECT_TRUE(end.connectedAt);
  EXPECT_TRUE(end.endedAt);
  EXPECT_THAT(api.activeCalls(), IsEmpty());
}

// Both lines share the central's domain, so the library alone would answer
// every call as its default line (ana); the answer must speak as the line the
// call rang on, or the dialog's next requests reach the wrong line.
TEST_F(IncomingCalls, TheAnswerCarriesTheContactOfTheLineThatAnswers) {
  for (const std::string lineId : {"beto", "ana"}) {
    SCOPED_TRACE(lineId);
    CallLog log(*engine);
    Sipp caller(callerThroughKamailio("uac_call_hangs_up.xml", lineId, {"-d", "300"}));
    const std::string id = log.waitForCall(0);
    ASSERT_FALSE(id.empty()) << caller.process().output();
    EXPECT_EQ(log.latest(id)->accountId, lineId);

    awaitTask(api.answer(id));
    ASSERT_TRUE(log.waitFor(id, CallState::ended)) << caller.process().output();
    ASSERT_TRUE(finished(caller));
    std::string contact;
    for (const std::string& m : engine_test::receivedMessages(caller)) {
      const std::size_t first = m.find_first_not_of("\r\n ");
      if (first != std::string::npos && m.compare(first, 11, "SIP/2.0 200") == 0 &&
          header(m, "CSeq").find("INVITE") != std::string::npos) {
        contact = header(m, "Contact");
      }
    }
    EXPECT_THAT(contact, ::testing::HasSubstr(";zline=" + lineId)) << contact;
    // The line's own URI alone: the registrar's answer to the REGISTER put
    // its bookkeeping of the binding (";expires=600"...) after it.
    EXPECT_THAT(contact, ::testing::Not(::testing::HasSubstr("expires")));
    EXPECT_THAT(contact, ::testing::Not(::testing::HasSubstr("received")));
    EXPECT_TRUE(isLinesOwnContact(contact, lineId, lineId));
  }
}

TEST_F(IncomingCalls, HangingUpARingingCallDeclinesItWith603) {
  Sipp caller(callerThroughKamailio("uac_call_declined.xml", "ana"));
  const std::string id = calls.waitForCall(0);
  ASSERT_FALSE(id.empty()) << caller.process().output();
  EXPECT_EQ(calls.latest(id)->accountId, "ana");

  awaitTask(api.hangup(id));
  // The scenario accepts nothing but 603.
  EXPECT_TRUE(finished(caller));
  EXPECT_THAT(calls.statesOf(id), ElementsAre("incoming", "ended"));
  EXPECT_EQ(calls.latest(id)->endReason, "603 Decline");
  EXPECT_FALSE(calls.latest(id)->connectedAt);
  EXPECT_THAT(api.activeCalls(), IsEmpty());
}

TEST_F(IncomingCalls, ACallTheCallerCancelsEndsCancelled) {
  Sipp caller(callerThroughKamailio("uac_call_cancels.xml", "ana", {"-d", "300"}));
  const std::string id = calls.waitForCall(0);
  ASSERT_FALSE(id.empty()) << caller.process().output();
  ASSERT_TRUE(calls.waitFor(id, CallState::ended));
  EXPECT_TRUE(finished(caller));
  EXPECT_THAT(calls.statesOf(id), ElementsAre("incoming", "ended"));
  EXPECT_EQ(calls.latest(id)->endReason, "Cancelada");
}

TEST_F(IncomingCalls, HangingUpAConnectedCallSendsByeAndEndsHungUp) {
  Sipp caller(callerThroughKamailio("uac_call_waits_bye.xml", "ana"));
  const std::string id = calls.waitForCall(0);
  ASSERT_FALSE(id.empty()) << caller.process().output();
  awaitTask(api.answer(id));
  ASSERT_TRUE(calls.waitFor(id, CallState::connected));

  // Answering twice is refused, and changes nothing.
  EXPECT_EQ(failureOf(api.answer(id)), "La llamada no está sonando (connected)");

  awaitTask(api.hangup(id));
  ASSERT_TRUE(calls.waitFor(id, CallState::ended));
  EXPECT_TRUE(finished(caller));
  EXPECT_THAT(calls.statesOf(id), ElementsAre("incoming", "connected", "ended"));
  EXPECT_EQ(calls.latest(id)->endReason, "Colgada");
  // Over: no operation finds it any more.
  EXPECT_EQ(failureOf(api.hangup(id)), "No existe la llamada " + id);
}

TEST_F(IncomingCalls, MuteTogglesPublishOneSnapshotEachAndAMuteChosenWhileRingingHolds) {
  Sipp caller(callerThroughKamailio("uac_call_waits_bye.xml", "ana"));
  const std::string id = calls.waitForCall(0);
  ASSERT_FALSE(id.empty()) << caller.process().output();

  // Muted while it rings: the mute holds once answered.
  awaitTask(api.setMute(id, true));
  awaitTask(api.setMute(id, true));  // no change, no snapshot
  awaitTask(api.answer(id));
  ASSERT_TRUE(calls.waitFor(id, CallState::connected));
  EXPECT_TRUE(calls.latest(id)->muted);
  awaitTask(api.setMute(id, false));

  std::vector<bool> muted;
  for (const SipCall& c : calls.of(id)) muted.push_back(c.muted);
  EXPECT_THAT(muted, ElementsAre(false, true, true, false));  // incoming, muted, connected, unmuted

  awaitTask(api.hangup(id));
  EXPECT_TRUE(finished(caller));
}

TEST_F(IncomingCalls, ASilentHangUpTurnsTheEndTonesOffUntilEveryCallIsReleased) {
  auto tonesOn = [&] {
    return probe.fn<decltype(&linphone_config_get_int)>("linphone_config_get_int")(
               probe.fn<decltype(&linphone_core_get_config)>("linphone_core_get_config")(
                   engine->nativeCore()),
               "sound", "tone_indications", 1) != 0;
  };
  auto libraryCalls = [&] {
    return probe.length(probe.fn<decltype(&linphone_core_get_calls)>("linphone_core_get_calls")(
        engine->nativeCore()));
  };
  EXPECT_TRUE(tonesOn());

  Sipp first(callerThroughKamailio("uac_call_declined.xml", "ana"));
  Sipp second(callerThroughKamailio("uac_call_declined.xml", "beto"));
  ASSERT_FALSE(calls.waitForCall(1).empty());
  const std::vector<std::string> ids = calls.ids();

  awaitTask(api.hangup(ids[0], true));
  EXPECT_FALSE(tonesOn());
  // Already over: a second silent hang-up of it finds no call and counts nothing.
  EXPECT_EQ(failureOf(api.hangup(ids[0], true)), "No existe la llamada " + ids[0]);
  awaitTask(api.hangup(ids[1], true));
  EXPECT_FALSE(tonesOn());

  // Back on once the library has released both calls.
  EXPECT_TRUE(runUntil([&] { return libraryCalls() == 0 && tonesOn(); }));
  EXPECT_TRUE(finished(first));
  EXPECT_TRUE(finished(second));
  EXPECT_EQ(calls.latest(ids[0])->endReason, "603 Decline");
  EXPECT_EQ(calls.latest(ids[1])->endReason, "603 Decline");
}

// ---------------------------------------------------------------- outgoing

TEST_F(OutgoingCalls, GoesCallingThenRingingThenConnectedAndEndsHungUp) {
  Sipp bob = callee("uas_answer.xml", {"-d", "500"});
  const SipCall placed = awaitTask(api.call(uriOf(bob), "ana"));
  EXPECT_EQ(placed.state, CallState::calling);
  EXPECT_EQ(placed.direction, CallDirection::outgoing);
  EXPECT_EQ(placed.accountId, "ana");
  EXPECT_EQ(placed.remoteUri, uriOf(bob));
  // Already published when call completes.
  ASSERT_FALSE(calls.snapshots.empty());
  EXPECT_EQ(calls.snapshots.front().id, placed.id);

  ASSERT_TRUE(calls.waitFor(placed.id, CallState::connected)) << bob.process().output();
  ASSERT_TRUE(acknowledged(bob));
  // Answering an outgoing call is refused.
  EXPECT_EQ(failureOf(api.answer(placed.id)), "La llamada no está sonando (connected)");
  awaitTask(api.hangup(placed.id));
  ASSERT_TRUE(calls.waitFor(placed.id, CallState::ended));
  EXPECT_TRUE(finished(bob));
  EXPECT_THAT(calls.statesOf(placed.id),
              ElementsAre("calling", "remoteRinging", "connected", "ended"));
  EXPECT_EQ(calls.latest(placed.id)->endReason, "Colgada");

  // The INVITE went to the target on the line's identity.
  const auto invites = receivedRequests(bob, "INVITE");
  ASSERT_FALSE(invites.empty());
  EXPECT_THAT(header(invites[0], "From"), ::testing::HasSubstr("sip:ana@127.0.0.1"));
  EXPECT_TRUE(isLinesOwnContact(header(invites[0], "Contact"), "ana", "ana"));
}

TEST_F(OutgoingCalls, ABusyCalleeFailsTheCallWith486) {
  Sipp bob = callee("uas_busy.xml");
  const SipCall placed = awaitTask(api.call(uriOf(bob), "ana"));
  ASSERT_TRUE(calls.waitFor(placed.id, CallState::failed)) << bob.process().output();
  EXPECT_EQ(calls.latest(placed.id)->endReason, "486 Busy Here");
  EXPECT_TRUE(finished(bob));
  EXPECT_THAT(api.activeCalls(), IsEmpty());
}

TEST_F(OutgoingCalls, HangingUpWhileItRingsSendsCancel) {
  Sipp bob = callee("uas_rings_until_cancel.xml");
  const SipCall placed = awaitTask(api.call(uriOf(bob), "ana"));
  ASSERT_TRUE(calls.waitFor(placed.id, CallState::remoteRinging)) << bob.process().output();
  EXPECT_EQ(failureOf(api.setHold(placed.id, true)),
            "Solo se puede poner en espera una llamada atendida");
  EXPECT_EQ(failureOf(api.answer(placed.id)), "La llamada no está sonando (remoteRinging)");

  awaitTask(api.hangup(placed.id));
  ASSERT_TRUE(calls.waitFor(placed.id, CallState::ended));
  EXPECT_TRUE(finished(bob));  // it accepts only a CANCEL
  EXPECT_EQ(calls.latest(placed.id)->endReason, "Colgada");
}

TEST_F(OutgoingCalls, HoldOffersSendonlyAndResumeOffersSendrecv) {
  Sipp bob = callee("uas_hold.xml");
  const SipCall placed = awaitTask(api.call(uriOf(bob), "ana"));
  ASSERT_TRUE(calls.waitFor(placed.id, CallState::connected)) << call_test::sippReport(bob);
  ASSERT_TRUE(acknowledged(bob));

  awaitTask(api.setHold(placed.id, false));  // not held: nothing
  awaitTask(api.setHold(placed.id, true));
  ASSERT_TRUE(calls.waitFor(placed.id, CallState::held)) << call_test::sippReport(bob);
  ASSERT_TRUE(acknowledged(bob, 2));
  awaitTask(api.setHold(placed.id, true));  // already held: nothing
  awaitTask(api.setHold(placed.id, false));
  // Connected again from the library's Resuming on; the resume is done once
  // the callee has its ACK.
  ASSERT_TRUE(calls.waitFor(placed.id, CallState::connected)) << call_test::sippReport(bob);
  ASSERT_TRUE(acknowledged(bob, 3));

  awaitTask(api.hangup(placed.id));
  EXPECT_TRUE(finished(bob));
  const std::vector<std::string> states = calls.statesOf(placed.id);
  ASSERT_GE(states.size(), 4u);
  EXPECT_THAT(std::vector<std::string>(states.end() - 4, states.end()),
              ElementsAre("connected", "held", "connected", "ended"));
  // Exactly two re-INVITEs: the hold offers sendonly, the resume no longer
  // holds anything back (sendrecv, written or implied).
  const auto invites = receivedRequests(bob, "INVITE");
  ASSERT_EQ(invites.size(), 3u);
  EXPECT_THAT(invites[1], ::testing::HasSubstr("a=sendonly"));
  EXPECT_THAT(invites[2],
              ::testing::Not(::testing::ContainsRegex("a=(sendonly|recvonly|inactive)")));
}

TEST_F(OutgoingCalls, DtmfGoesOutAsRfc2833EventsInUpperCase) {
  RtpSink sink;
  Sipp bob = callee("uas_answer.xml", {}, sink.port());
  const SipCall placed = awaitTask(api.call(uriOf(bob), "ana"));
  ASSERT_TRUE(calls.waitFor(placed.id, CallState::connected)) << bob.process().output();

  // The payload type the engine offered for telephone events.
  const auto invites = receivedRequests(bob, "INVITE");
  ASSERT_FALSE(invites.empty());
  std::smatch m;
  ASSERT_TRUE(std::regex_search(invites[0], m, std::regex("a=rtpmap:(\\d+) telephone-event/8000")));
  const int eventType = std::stoi(m[1]);

  EXPECT_EQ(failureOf(api.sendDtmf(placed.id, "12e")), "DTMF inválido: 12e");
  EXPECT_EQ(failureOf(api.sendDtmf(placed.id, "")), "DTMF inválido: ");
  awaitTask(api.sendDtmf(placed.id, "12a#"));
  // The library sends one sequence at a time.
  EXPECT_EQ(failureOf(api.sendDtmf(placed.id, "5")),
            "No se pudo mandar el DTMF (¿hay otro envío en curso?)");
  // Said as busy, not refused: the same digits go once the sequence is out.
  try {
    awaitTask(api.sendDtmf(placed.id, "5"));
    ADD_FAILURE() << "a second sequence was taken while the first went out";
  } catch (const SipBusyException&) {
  }
  // 1, 2, A and # are events 1, 2, 12 and 11.
  EXPECT_TRUE(runUntil([&] {
    sink.drain();
    return sink.events(eventType).size() >= 4;
  })) << sink.packets.size()
      << " packets";
  EXPECT_THAT(sink.events(eventType), ElementsAre(1, 2, 12, 11));

  awaitTask(api.hangup(placed.id));
  EXPECT_TRUE(finished(bob));
}

TEST_F(OutgoingCalls, BlindTransferSendsReferAndEndsTransferred) {
  Sipp bob = callee("uas_refer.xml");
  const SipCall placed = awaitTask(api.call(uriOf(bob), "ana"));
  ASSERT_TRUE(calls.waitFor(placed.id, CallState::connected)) << bob.process().output();
  ASSERT_TRUE(acknowledged(bob));

  awaitTask(api.blindTransfer(placed.id, "300"));
  ASSERT_TRUE(calls.waitFor(placed.id, CallState::ended)) << bob.process().output();
  EXPECT_TRUE(finished(bob));
  EXPECT_EQ(calls.latest(placed.id)->endReason, "Transferida a 300");
  const auto refers = receivedRequests(bob, "REFER");
  ASSERT_EQ(refers.size(), 1u);
  EXPECT_THAT(header(refers[0], "Refer-To"), ::testing::HasSubstr("sip:300@127.0.0.1"));
  EXPECT_TRUE(isLinesOwnContact(header(refers[0], "Contact"), "ana", "ana"));
}

TEST_F(OutgoingCalls, RefusalsNameTheirCause) {
  EXPECT_EQ(failureOf(api.call("   ", "nadie")), "La cuenta no está registrada");
  EXPECT_EQ(failureOf(api.call("100", "nadie")), "La cuenta no está registrada");
  EXPECT_EQ(failureOf(api.call(" \t ", "ana")), "Número vacío");
  EXPECT_EQ(failureOf(api.call("a b<c", "ana")), "Dirección SIP inválida: sip:a b<c@127.0.0.1");

  const std::string nobody = "lp-0-99";
  EXPECT_EQ(failureOf(api.answer(nobody)), "No existe la llamada " + nobody);
  EXPECT_EQ(failureOf(api.hangup(nobody)), "No existe la llamada " + nobody);
  EXPECT_EQ(failureOf(api.setHold(nobody, true)), "No existe la llamada " + nobody);
  EXPECT_EQ(failureOf(api.setMute(nobody, true)), "No existe la llamada " + nobody);
  EXPECT_EQ(failureOf(api.setSpeakerMuted(nobody, true)), "No existe la llamada " + nobody);
  EXPECT_EQ(failureOf(api.sendDtmf(nobody, "1")), "No existe la llamada " + nobody);
  EXPECT_EQ(failureOf(api.blindTransfer(nobody, "1")), "No existe la llamada " + nobody);
  EXPECT_THAT(calls.snapshots, IsEmpty());
}

TEST_F(OutgoingCalls, SpeakerMuteChangesNoSnapshotAndReachesTheLibrary) {
  Sipp bob = callee("uas_rings_until_cancel.xml");
  const SipCall placed = awaitTask(api.call(uriOf(bob), "ana"));
  ASSERT_TRUE(calls.waitFor(placed.id, CallState::remoteRinging)) << call_test::sippReport(bob);
  const std::size_t before = calls.snapshots.size();

  awaitTask(api.setSpeakerMuted(placed.id, true));
  runFor(100);
  EXPECT_EQ(calls.snapshots.size(), before);
  const auto nativeCalls = probe.fn<decltype(&linphone_core_get_calls)>("linphone_core_get_calls");
  const auto speakerMuted =
      probe.fn<decltype(&linphone_call_get_speaker_muted)>("linphone_call_get_speaker_muted");
  const bctbx_list_t* list = nativeCalls(engine->nativeCore());
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(speakerMuted(static_cast<LinphoneCall*>(list->data)));

  awaitTask(api.hangup(placed.id));
  EXPECT_TRUE(finished(bob));
}

TEST_F(OutgoingCalls, AConnectedCallMapsNoVideoOutputBeyondWhatTheLibraryIsLinkedWith) {
  Sipp bob = callee("uas_answer.xml");
  const SipCall placed = awaitTask(api.call(uriOf(bob), "ana"));
  ASSERT_TRUE(calls.waitFor(placed.id, CallState::connected)) << call_test::sippReport(bob);
  ASSERT_TRUE(acknowledged(bob));

  // The Debian mediastreamer2 links libGL and libGLEW itself: those come with
  // the library whatever it loads. Nothing else of a video output may: no
  // plug-in, no Qt.
  const std::set<std::string> linked =
      linkedObjectsOf(testing_support::bundleDir() + "/lib/" + kLinphoneFileName);
  ASSERT_FALSE(linked.empty());
  std::vector<std::string> brought;
  for (const std::string& path : mappedFiles()) {
    if (isVideoOutputPiece(path) && !linked.count(path)) brought.push_back(path);
  }
  EXPECT_THAT(brought, IsEmpty());

  awaitTask(api.hangup(placed.id));
  ASSERT_TRUE(calls.waitFor(placed.id, CallState::ended));
  EXPECT_TRUE(finished(bob));
}

TEST_F(IncomingCalls, UnregisteringALineEndsItsCalls) {
  Sipp caller(callerThroughKamailio("uac_call_waits_bye.xml", "ana"));
  const std::string id = calls.waitForCall(0);
  ASSERT_FALSE(id.empty()) << call_test::sippReport(caller);
  awaitTask(api.answer(id));
  ASSERT_TRUE(calls.waitFor(id, CallState::connected));

  awaitTask(api.unregister("ana"));
  ASSERT_TRUE(calls.waitFor(id, CallState::ended));
  EXPECT_EQ(calls.latest(id)->endReason, "Cuenta desregistrada");
  EXPECT_TRUE(finished(caller));
}

TEST_F(IncomingCalls, AnAnsweredCallRecordsIntoTheFileGivenAtAnswer) {
  const std::string folder = sandboxRoot() + "/grabaciones/nueva";
  const std::string file = folder + "/llamada.wav";
  ASSERT_FALSE(std::filesystem::exists(folder));

  Sipp caller(callerThroughKamailio("uac_call_hangs_up.xml", "ana", {"-d", "2000"}));
  const std::string id = calls.waitForCall(0);
  ASSERT_FALSE(id.empty()) << call_test::sippReport(caller);
  // A folder that cannot be made (a file stands in its way) refuses the
  // answer, and the call keeps ringing.
  const std::string blocker = sandboxRoot() + "/ocupado";
  std::ofstream(blocker) << "x";
  EXPECT_EQ(failureOf(api.answer(id, blocker + "/llamada.wav")),
            "No se pudo crear la carpeta de la grabación " + blocker);
  EXPECT_EQ(calls.latest(id)->state, CallState::incoming);

  awaitTask(api.answer(id, file));
  EXPECT_TRUE(std::filesystem::is_directory(folder));  // made at once; the file comes later
  ASSERT_TRUE(calls.waitFor(id, CallState::connected));
  const auto recordingFrom = std::chrono::system_clock::now();
  awaitTask(api.startRecording(id));
  ASSERT_TRUE(calls.waitFor(id, CallState::ended)) << call_test::sippReport(caller);
  EXPECT_TRUE(finished(caller));

  // The recording runs until the caller's BYE stops the streams. The call's
  // own end comes later: the library reports it once the streams are torn
  // down, which on a busy machine takes a good part of a second.
  const auto byeAt = call_test::sentAt(caller, "BYE");
  ASSERT_TRUE(byeAt) << call_test::sippReport(caller);
  const double recorded = std::chrono::duration<double>(*byeAt - recordingFrom).count();
  ASSERT_TRUE(runUntil([&] { return call_test::wavSeconds(file) > 0; })) << file;
  EXPECT_NEAR(call_test::wavSeconds(file), recorded, 0.3);
}

namespace {

// Lines whose registrar is the fixture's kamailio; callers reach the engine
// straight, with the headers a PBX would send.
class LineOfACall : public EngineCalls {
 protected:
  void SetUp() override {
    EngineCalls::SetUp();
    // One user, "ana", on two centrals, and another user on the first.
    registerLine(*engine, lineAt("central-a", "ana", "127.0.0.1"));
    registerLine(*engine, lineAt("central-b", "ana", "localhost"));
    registerLine(*engine, lineAt("beto", "beto", "127.0.0.1"));
  }

  // A caller straight to the engine whose request URI carries the line's
  // parameter, as the registration put it into the Contact.
  Sipp callerTo(const std::string& toUri, const std::string& zline) {
    const std::string engineAt = "127.0.0.1:" + std::to_string(sipPortOf(*engine));
    return Sipp(sippPeer("uac_call_declined.xml",
                         {{"ruri", "sip:ana@" + engineAt + ";zline=" + zline},
                          {"to_uri", toUri},
                          {"caller", "llamante"}},
                         engineAt));
  }

  std::shared_ptr<LinphoneSipEngine> engine = newEngine();
  SipEngine& api = *engine;
  CallLog calls{*engine};
};

}  // namespace

TEST_F(LineOfACall, TheSameUserOnTwoCentralsGetsEachCentralsCalls) {
  const std::string engineAt = "127.0.0.1:" + std::to_string(sipPortOf(*engine));
  struct Case {
    std::string to;
    std::string line;
  } cases[] = {
      {"sip:ana@127.0.0.1", "central-a"},
      {"sip:ana@localhost", "central-b"},
      // A PBX that calls the registered Contact as it is repeats the line's
      // parameter in To: it names the line even where user and domain would not.
      {"sip:ana@" + engineAt + ";zline=central-b", "central-b"},
      {"sip:ana@" + engineAt + ";zline=central-a", "central-a"},
  };
  std::size_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    Sipp caller = callerTo(c.to, c.line);
    const std::string id = calls.waitForCall(n++);
    ASSERT_FALSE(id.empty()) << call_test::sippReport(caller);
    EXPECT_EQ(calls.latest(id)->accountId, c.line);
    awaitTask(api.hangup(id));
    EXPECT_TRUE(finished(caller));
  }
}

TEST_F(EngineCalls, TwoEnginesCallEachOtherThroughKamailioAndEachLineGetsItsOwnCalls) {
  auto operatorEngine = newEngine();
  auto callerEngine = newEngine();
  SipEngine& op = *operatorEngine;
  SipEngine& caller = *callerEngine;
  // Two lines of one central, told apart by their users.
  registerLine(*operatorEngine, lineAt("ana", "ana"));
  registerLine(*operatorEngine, lineAt("beto", "beto"));
  registerLine(*callerEngine, lineAt("carla", "carla"));
  CallLog received(*operatorEngine);
  CallLog placed(*callerEngine);

  // To beto: answered, then the operator hangs up.
  const SipCall toBeto = awaitTask(caller.call("beto", "carla"));
  EXPECT_EQ(toBeto.remoteUri, "sip:beto@127.0.0.1");
  const std::string atBeto = received.waitForCall(0);
  ASSERT_FALSE(atBeto.empty());
  EXPECT_EQ(received.latest(atBeto)->accountId, "beto");
  EXPECT_EQ(received.latest(atBeto)->remoteUri, "sip:carla@127.0.0.1");
  ASSERT_TRUE(placed.waitFor(toBeto.id, CallState::remoteRinging));
  awaitTask(op.answer(atBeto));
  ASSERT_TRUE(placed.waitFor(toBeto.id, CallState::connected));
  ASSERT_TRUE(received.waitFor(atBeto, CallState::connected));
  awaitTask(op.hangup(atBeto));
  ASSERT_TRUE(placed.waitFor(toBeto.id, CallState::ended));
  ASSERT_TRUE(received.waitFor(atBeto, CallState::ended));
  EXPECT_EQ(placed.latest(toBeto.id)->endReason, "Colgó el otro lado");
  EXPECT_EQ(received.latest(atBeto)->endReason, "Colgada");
  EXPECT_THAT(placed.statesOf(toBeto.id),
              ElementsAre("calling", "remoteRinging", "connected", "ended"));

  // The operator calls back from beto: the call goes out on beto's identity.
  const SipCall fromBeto = awaitTask(op.call("carla", "beto"));
  EXPECT_EQ(fromBeto.accountId, "beto");
  const std::string atCarla = placed.waitForCall(1);
  ASSERT_FALSE(atCarla.empty());
  EXPECT_EQ(placed.latest(atCarla)->remoteUri, "sip:beto@127.0.0.1");
  EXPECT_EQ(placed.latest(atCarla)->accountId, "carla");
  awaitTask(caller.hangup(atCarla));
  // Refused by the other side before it was answered: failed.
  ASSERT_TRUE(received.waitFor(fromBeto.id, CallState::failed));
  EXPECT_EQ(received.latest(fromBeto.id)->endReason, "603 Decline");

  // To ana: the caller gives up while it rings.
  const SipCall toAna = awaitTask(caller.call("ana", "carla"));
  const std::string atAna = received.waitForCall(2);
  ASSERT_FALSE(atAna.empty());
  EXPECT_EQ(received.latest(atAna)->accountId, "ana");
  ASSERT_TRUE(placed.waitFor(toAna.id, CallState::remoteRinging));
  awaitTask(caller.hangup(toAna.id));
  ASSERT_TRUE(received.waitFor(atAna, CallState::ended));
  EXPECT_EQ(received.latest(atAna)->endReason, "Cancelada");
  EXPECT_EQ(placed.latest(toAna.id)->endReason, "Colgada");
}

TEST_F(IncomingCalls, RingsTheCallersRingtoneElseTheLinesElseTheDefault) {
  const auto getRing = probe.fn<decltype(&linphone_core_get_ring)>("linphone_core_get_ring");
  const std::string defaultRing = getRing(engine->nativeCore());
  ASSERT_FALSE(defaultRing.empty());
  const std::string stockDir = std::filesystem::path(defaultRing).parent_path().string();
  ASSERT_NE(defaultRing, stockDir + "/oldphone-mono.wav");  // else the stock case proves nothing
  const std::string lineTone = sandboxRoot() + "/linea.wav";
  const std::string contactTone = sandboxRoot() + "/contacto.wav";
  std::filesystem::copy_file(defaultRing, lineTone);
  std::filesystem::copy_file(defaultRing, contactTone);

  struct Case {
    const char* name;
    std::optional<std::string> contact;  // the caller's ringtone ("llamante")
    std::optional<std::string> line;     // ana's ringtone
    std::string rings;
  } cases[] = {
      {"the line's file", std::nullopt, lineTone, lineTone},
      {"the caller's over the line's", contactTone, lineTone, contactTone},
      {"a stock sound", std::nullopt, "builtin:oldphone-mono.wav", stockDir + "/oldphone-mono.wav"},
      {"a caller's file that is gone: the default, not the line's", sandboxRoot() + "/borrado.wav",
       lineTone, defaultRing},
      {"a name outside the stock sounds", std::nullopt, "builtin:linea.wav", defaultRing},
      {"nothing chosen", std::nullopt, std::nullopt, defaultRing},
  };
  std::size_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OrderedMap<std::string> contacts;
    if (c.contact) contacts[ringtoneKey("llamante")] = *c.contact;
    awaitTask(api.setContactRingtones(contacts));
    OrderedMap<AudioRoute> routes;
    routes["ana"] = AudioRoute{.ringtone = c.line};
    awaitTask(api.setAudioRoutes(routes));

    Sipp caller(callerThroughKamailio("uac_call_declined.xml", "ana"));
    const std::string id = calls.waitForCall(n++);
    ASSERT_FALSE(id.empty()) << call_test::sippReport(caller);
    EXPECT_EQ(getRing(engine->nativeCore()), c.rings);
    awaitTask(api.hangup(id));
    EXPECT_TRUE(finished(caller));
  }
}

// ---------------------------------------------------------------- a refreshed registration

namespace {

// A line at a kamailio that grants 2 seconds (the library refreshes the
// registration all through a call) and keeps each binding's source address,
// so that its answer to every REGISTER carries the bookkeeping of the binding
// on the Contact (";expires=2;received=...").
class CallsOnARefreshedLine : public EngineCalls {
 protected:
  CallsOnARefreshedLine() : EngineCalls({"REGISTRATION_EXPIRES=2", "NAT_BINDINGS"}) {}

  void SetUp() override {
    EngineCalls::SetUp();
    registerLine(*engine, lineAt("ana", "ana"));
  }

  // The CSeq of the REGISTER that kamailio last saved for ana, or -1.
  int savedCseq() {
    const std::string dump = kamailio.rpc("ul.dump");
    static const std::regex cseq(R"(CSeq:\s*(\d+))");
    std::smatch m;
    return std::regex_search(dump, m, cseq) ? std::stoi(m[1].str()) : -1;
  }

  // Runs the loop until the library has read kamailio's answer to one more
  // REGISTER than it had when called. The library sends a refresh only once
  // the one before was answered, so two more saved refreshes than now say so.
  ::testing::AssertionResult refreshed() {
    const int now = savedCseq();
    int saves = 0;
    int last = now;
    if (runUntil(
            [&] {
              const int seen = savedCseq();
              if (seen != last) ++saves;
              last = seen;
              return saves >= 2;
            },
            10000)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no refresh\n" << kamailio.rpc("ul.dump");
  }

  // Holds the connected call and takes it off hold, with a refresh answered
  // before each; settled(n) tells when the peer has the ACKs of a dialog that
  // has had n INVITEs.
  void holdAndResumeAcrossRefreshes(const std::string& id, const Sipp& peer,
                                    const std::function<bool(std::size_t)>& settled) {
    ASSERT_TRUE(refreshed());
    awaitTask(api.setHold(id, true));
    ASSERT_TRUE(calls.waitFor(id, CallState::held)) << call_test::sippReport(peer);
    ASSERT_TRUE(settled(2)) << call_test::sippReport(peer);
    ASSERT_TRUE(refreshed());
    awaitTask(api.setHold(id, false));
    ASSERT_TRUE(calls.waitFor(id, CallState::connected)) << call_test::sippReport(peer);
    ASSERT_TRUE(settled(3)) << call_test::sippReport(peer);
  }

  // Every message the peer got from the engine that carries a Contact, by
  // its first line and CSeq.
  static std::vector<std::pair<std::string, std::string>> contactsSentTo(const Sipp& peer) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& m : engine_test::receivedMessages(peer)) {
      const std::string contact = header(m, "Contact");
      if (contact.empty()) continue;
      const std::size_t first = m.find_first_not_of("\r\n ");
      out.emplace_back(m.substr(first, m.find_first_of("\r\n", first) - first) + " (CSeq " +
                           header(m, "CSeq") + ")",
                       contact);
    }
    return out;
  }

  std::shared_ptr<LinphoneSipEngine> engine = newEngine();
  SipEngine& api = *engine;
  CallLog calls{*engine};
};

}  // namespace

TEST_F(CallsOnARefreshedLine, EveryContactOfAHeldAndResumedCallIsTheLinesOwnUri) {
  // The registrar does answer with the binding's parameters.
  ASSERT_THAT(kamailio.rpc("ul.dump"), ::testing::HasSubstr("Received: sip:127.0.0.1"));
  {
    SCOPED_TRACE("placed by the line: its INVITE and both re-INVITEs");
    Sipp bob(sippPeer("uas_hold.xml", {{"rtp_port", std::to_string(testing_support::freePort())}}));
    const SipCall placed =
        awaitTask(api.call("sip:bob@127.0.0.1:" + std::to_string(bob.port()), "ana"));
    ASSERT_TRUE(calls.waitFor(placed.id, CallState::connected)) << call_test::sippReport(bob);
    ASSERT_TRUE(acknowledged(bob));
    holdAndResumeAcrossRefreshes(placed.id, bob, [&](std::size_t acks) {
      return static_cast<bool>(acknowledged(bob, acks));
    });
    awaitTask(api.hangup(placed.id));
    EXPECT_TRUE(finished(bob));

    EXPECT_EQ(receivedRequests(bob, "INVITE").size(), 3u);
    for (const auto& [message, contact] : contactsSentTo(bob)) {
      EXPECT_TRUE(isLinesOwnContact(contact, "ana", "ana")) << message;
    }
  }
  {
    SCOPED_TRACE("answered by the line: its answer and both re-INVITEs");
    Sipp caller(callerThroughKamailio("uac_call_held_resumed_waits_bye.xml", "ana"));
    const std::string id = calls.waitForCall(1);
    ASSERT_FALSE(id.empty()) << call_test::sippReport(caller);
    awaitTask(api.answer(id));
    ASSERT_TRUE(calls.waitFor(id, CallState::connected)) << call_test::sippReport(caller);
    // The caller gets the engine's ACKs of its answers to the re-INVITEs
    // only (its own ACK of the answer went to the engine).
    holdAndResumeAcrossRefreshes(id, caller, [&](std::size_t acks) {
      return static_cast<bool>(acknowledged(caller, acks - 1));
    });
    awaitTask(api.hangup(id));
    EXPECT_TRUE(finished(caller));

    EXPECT_EQ(receivedRequests(caller, "INVITE").size(), 2u);
    for (const auto& [message, contact] : contactsSentTo(caller)) {
      EXPECT_TRUE(isLinesOwnContact(contact, "ana", "ana")) << message;
    }
  }
}
