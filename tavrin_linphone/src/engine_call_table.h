#pragma once
// EngineCallTable: the engine's calls in the library: the library's call
// callbacks turned into SipCall snapshots, the line of a call, the ringing of
// incoming calls, the end-of-call tones, and call control (call, answer,
// hangup, hold, mute, DTMF, blind transfer). The table's bookkeeping (entries,
// ids, snapshots, silent hang-ups) is a CallBook and the state steps are
// stepCall's, neither of which needs a library.
//
// Re-entrancy: the library reports state changes synchronously inside the
// calls that cause them (OutgoingInit inside the invite, End inside a
// decline), and Released removes an entry. So no operation touches its entry
// after the library call that may end the call.
#include <optional>
#include <string>
#include <vector>

#include "platform/async/broadcast.h"
#include "platform/async/clock.h"
#include "platform/async/task.h"
#include "tavrin_linphone/src/bindings.h"
#include "tavrin_linphone/src/call_book.h"
#include "tavrin_linphone/src/call_state_step.h"
#include "tavrin_linphone/src/engine_audio_routing.h"
#include "tavrin_linphone/src/engine_core_host.h"
#include "tavrin_linphone/src/engine_line_registry.h"
#include "tavrin_sip/src/sip_call.h"

namespace tavrin {

class EngineCallTable {
 public:
  using Entry = CallBook<LinphoneCall>::Entry;

  EngineCallTable(EngineCoreHost& host, EngineLineRegistry& lines, EngineAudioRouting& routing);
  EngineCallTable(const EngineCallTable&) = delete;
  EngineCallTable& operator=(const EngineCallTable&) = delete;

  platform::Stream<SipCall> updates() const { return book_.updates(); }
  std::vector<SipCall> activeCalls() const { return book_.active(); }

  // ---- The library's call callbacks ----

  // Incoming calls only: the ring file and the ringer device of their line.
  void onCallCreated(LinphoneCall* call);
  void onCallStateChanged(LinphoneCall* call, int state, const char* message);

  // ---- Lookups for the media playback ----

  // The first live call with that id; else SipException "No existe la llamada <id>".
  Entry& require(const std::string& callId) const { return book_.requireLive(callId); }
  Entry* findLive(const std::string& callId) const { return book_.findLive(callId); }
  Entry* find(const LinphoneCall* call) const { return book_.find(call); }

  // ---- Call control ----

  platform::Task<SipCall> call(std::string target, std::string accountId);
  platform::Task<void> answer(std::string callId, std::optional<std::string> recordTo);
  platform::Task<void> hangup(std::string callId, bool silent);
  platform::Task<void> setHold(std::string callId, bool hold);
  platform::Task<void> setMute(std::string callId, bool muted);
  platform::Task<void> setSpeakerMuted(std::string callId, bool muted);
  platform::Task<void> sendDtmf(std::string callId, std::string digits);
  platform::Task<void> blindTransfer(std::string callId, std::string target);
  // Ends the line's live calls ("Cuenta desregistrada"); their end snapshots
  // come with the library's callbacks.
  void endCallsOfLine(const std::string& accountId);

  // ---- Life cycle ----

  // Drops every call's library reference, publishing nothing (the core is
  // being released).
  void releaseAll();
  // Ends the call events.
  void close() { book_.close(); }

 private:
  // The entry of a native call, created (one library reference taken) and its
  // first snapshot published on first sight.
  Entry& entryFor(LinphoneCall* call);
  // The line of a call, possibly "" (see call_line.h for the order).
  std::string lineOf(LinphoneCall* call);
  // The account id the library itself tied the call to, if it is one of ours.
  std::optional<std::string> libraryMatch(LinphoneCall* call);
  // Puts the line's library account on an outgoing call's parameters: the
  // library then speaks as that line.
  void speakAs(const EngineLineRegistry::Line& line, LinphoneCallParams* params);
  CallEndFacts endFacts(LinphoneCall* call, const char* message) const;
  // The library's end-of-call tones on, or off (pointed at the silent file).
  void setEndTones(bool enabled);
  // Stops the local ring or ringback of a call that was never connected.
  void stopRinging(const Entry& entry);
  // Stops a ringback right after the callback that started it.
  void stopRingbackSoon(LinphoneCall* call);
  // Drops an entry at the library's Released (and the silent-call count with it).
  void releaseCall(LinphoneCall* call);

  EngineCoreHost& host_;
  EngineLineRegistry& lines_;
  EngineAudioRouting& routing_;
  CallBook<LinphoneCall> book_;
  // Ringbacks to stop right after the callback that restarted them.
  std::vector<LinphoneCall*> ringbacksToStop_;
  platform::Timer ringbackTimer_;
};

}  // namespace tavrin
