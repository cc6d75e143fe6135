#pragma once
// CallBook: the engine's table of calls apart from the library: one entry per
// native call it has seen, in the order they appeared, each with the snapshot
// last published and what the engine's own operations noted on it; the call
// ids; the count of silently hung-up calls; the call events.
//
// Native is the library's call type; the book only keeps the pointer (the
// engine holds the library reference), so tests use any type. Entries keep
// their address until they are taken out.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async/broadcast.h"
#include "tavrin_sip/src/sip_call.h"
#include "tavrin_sip/src/sip_exception.h"

namespace tavrin {

template <typename Native>
class CallBook {
 public:
  struct Entry {
    Native* native = nullptr;
    SipCall call;  // the snapshot last published
    // Set by the engine's own operations before they end the call ("603
    // Decline", "Colgada", "Transferida a …", "Cuenta desregistrada").
    std::optional<std::string> localEndReason;
    bool silent = false;        // hung up with the silent option
    bool speakerMuted = false;  // the operator muted the call's playback
    // Answered to be recorded: it plays to the silent output, not muted by the
    // library, until its speaker is unmuted.
    bool silentOutput = false;
  };

  // What remove took out.
  struct Removal {
    std::unique_ptr<Entry> entry;  // null when the call was not in the book
    // It was the last silently hung-up call still in the book: the end-of-call
    // tones come back.
    bool lastSilent = false;
  };

  CallBook() = default;
  CallBook(const CallBook&) = delete;
  CallBook& operator=(const CallBook&) = delete;

  // A snapshot when a call is added and whenever update changes it.
  platform::Stream<SipCall> updates() const { return events_.stream(); }
  void close() { events_.close(); }

  // A new call id, "lp-<ms since epoch>-<n>": n counts the calls of this book,
  // so ids never repeat within a run.
  std::string newCallId(std::int64_t nowMillisSinceEpoch) {
    return "lp-" + std::to_string(nowMillisSinceEpoch) + "-" + std::to_string(++callCounter_);
  }

  Entry* find(const Native* native) const {
    for (const auto& entry : entries_) {
      if (entry->native == native) return entry.get();
    }
    return nullptr;
  }

  // Adds a call seen for the first time and publishes its first snapshot.
  Entry& add(Native* native, SipCall first) {
    auto entry = std::make_unique<Entry>();
    entry->native = native;
    entry->call = std::move(first);
    entries_.push_back(std::move(entry));
    Entry& added = *entries_.back();
    publish(added.call);
    return added;
  }

  // The first call with that id that is not over.
  Entry* findLive(std::string_view callId) const {
    for (const auto& entry : entries_) {
      if (entry->call.id == callId && !entry->call.isOver()) return entry.get();
    }
    return nullptr;
  }

  // Same; SipException "No existe la llamada <id>" when there is none.
  Entry& requireLive(const std::string& callId) const {
    if (Entry* entry = findLive(callId)) return *entry;
    throw SipException("No existe la llamada " + callId);
  }

  // Stores and publishes next when its state, muted, connectedAt or endReason
  // differ from the stored snapshot; any other change alone is not stored.
  void update(Entry& entry, const SipCall& next) {
    const SipCall& current = entry.call;
    if (next.state == current.state && next.muted == current.muted &&
        next.connectedAt == current.connectedAt && next.endReason == current.endReason) {
      return;
    }
    entry.call = next;
    publish(entry.call);
  }

  // The snapshots of the calls that are not over, in the order they appeared.
  std::vector<SipCall> active() const {
    std::vector<SipCall> live;
    for (const auto& entry : entries_) {
      if (!entry->call.isOver()) live.push_back(entry->call);
    }
    return live;
  }

  // The native calls of a line that are not over, in the order they appeared.
  std::vector<Native*> liveOfLine(std::string_view accountId) const {
    std::vector<Native*> natives;
    for (const auto& entry : entries_) {
      if (entry->call.accountId == accountId && !entry->call.isOver()) {
        natives.push_back(entry->native);
      }
    }
    return natives;
  }

  // Marks a call hung up silently. True when it is now the only such call in
  // the book: the end-of-call tones go off then. A call counts once.
  bool markSilent(Entry& entry) {
    if (entry.silent) return false;
    entry.silent = true;
    return silentCalls_++ == 0;
  }

  // Takes a call out (the library released it).
  Removal remove(const Native* native) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [native](const auto& e) { return e->native == native; });
    if (it == entries_.end()) return {};
    Removal removal;
    removal.entry = std::move(*it);
    entries_.erase(it);
    removal.lastSilent = removal.entry->silent && silentCalls_ > 0 && --silentCalls_ == 0;
    return removal;
  }

  // Takes every call out, publishing nothing (the library is going away).
  std::vector<std::unique_ptr<Entry>> takeAll() {
    std::vector<std::unique_ptr<Entry>> all = std::move(entries_);
    entries_.clear();
    return all;
  }

 private:
  void publish(const SipCall& call) {
    if (!events_.isClosed()) events_.add(call);
  }

  platform::Broadcast<SipCall> events_;
  std::vector<std::unique_ptr<Entry>> entries_;
  int callCounter_ = 0;
  int silentCalls_ = 0;  // silently hung-up calls still in the book
};

}  // namespace tavrin
