#pragma once
// EngineCoreHost: the engine's library core and what keeps it running: the
// bindings, the factory, the core with its callbacks, the 20 ms iteration, the
// enabled transports and the call audio settings.
//
// The core is made lazily, by the first operation that needs it, in one place
// (ensureCore: directories, logging, factory, core, its configuration, start).
// The library's own iteration is off: iterate runs every 20 ms from the GLib
// main loop, and at once when the UDP socket has a datagram, so every library
// callback arrives on the UI thread, inside that iteration or inside the
// library call that caused it. The callbacks are handed to the engine's parts
// through Events.
//
// The host never publishes anything and owns no line or call: the parts keep
// their own library objects and release them when the host releases the core.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/async/clock.h"
#include "platform/async/readable_watch.h"
#include "tavrin_linphone/src/bindings.h"
#include "tavrin_linphone/src/connection_guard.h"
#include "tavrin_linphone/src/datagram_guard.h"
#include "tavrin_linphone/src/pbx_addresses.h"
#include "tavrin_sip/src/call_audio_settings.h"
#include "tavrin_sip/src/sip_account.h"

namespace tavrin {

class EngineCoreHost {
 public:
  // Where the library's callbacks go. Each may be empty.
  struct Events {
    // The core has just started (the library's defaults can be read now).
    std::function<void()> started;
    std::function<void(LinphoneAccount* account, int state, const char* message)>
        registrationChanged;
    std::function<void(LinphoneCall* call)> callCreated;
    std::function<void(LinphoneCall* call, int state, const char* message)> callStateChanged;
    // The library account of the line a Contact's "zline" value names, and
    // the account that is the library's default; null when there is none.
    std::function<LinphoneAccount*(const std::string& lineParam)> accountNamed;
    std::function<LinphoneAccount*()> defaultAccount;
  };

  // Stores the paths; touches neither the disk nor the library.
  // incomingTimeoutSeconds: how long an incoming call rings unanswered
  // before the library ends it.
  EngineCoreHost(std::string dataDirectory, std::string logDirectory, Events events,
                 int incomingTimeoutSeconds = 180);
  EngineCoreHost(const EngineCoreHost&) = delete;
  EngineCoreHost& operator=(const EngineCoreHost&) = delete;
  // Releases a core still held (the parts have released theirs by then).
  ~EngineCoreHost();

  // The bindings, creating and starting the core first when there is none.
  // SipException "El motor SIP ya se cerró" after close; the loading and start
  // errors otherwise. Synchronous, so two operations never make two cores.
  const LinphoneBindings& ensureCore();

  // The bindings: from the first successful core creation on (also after the
  // core was released).
  const LinphoneBindings& lp() const { return *lp_; }
  bool hasBindings() const { return lp_ != nullptr; }
  // The running core, else null.
  LinphoneCore* core() const { return core_; }
  LinphoneFactory* factory() const { return factory_; }
  const std::string& dataDirectory() const { return dataDirectory_; }
  // The hosts SIP requests are taken from (the lines keep it current); the
  // guards drop requests, and refuse connections, from every other host.
  PbxAddresses& pbxAddresses() { return pbxAddresses_; }

  // Adds a transport to the enabled ones (they are only ever added) and hands
  // the whole set to the core, each on a random port. The core must run.
  void ensureTransport(SipTransport transport);
  // Kept for the core to come and applied to a running one.
  void setAudioSettings(CallAudioSettings settings);
  // One iteration as soon as the main loop is free, not at the next tick:
  // what was just asked of the library (a REGISTER for an account added)
  // goes out now. Calls before it runs share it.
  void iterateSoon();

  // A new library address; SipException "Dirección SIP inválida: <uri>" when
  // the library refuses it. The caller releases it with linphone_address_unref.
  LinphoneAddress* createAddress(const std::string& uri) const;
  // "<code> <phrase>", "<code>", or nothing (null info or code 0).
  std::optional<std::string> errorInfoText(const LinphoneErrorInfo* info) const;

  // Why the last attempt to open the library or start the core failed (the
  // loader's or the library's text); none once a core has started.
  const std::optional<std::string>& startError() const { return startError_; }

  // From now on ensureCore fails; a running core keeps running until release.
  void close() { closed_ = true; }
  bool closed() const { return closed_; }

  // Stops the iteration and the callbacks and stops the core; then
  // releaseHeld lets the parts release what they hold of it; then the core
  // itself goes. No callback arrives afterwards. Nothing without a core.
  void release(const std::function<void()>& releaseHeld);

 private:
  // ensureCore's work, without the bookkeeping of its failure.
  const LinphoneBindings& createCore();
  // Makes the data and log directories.
  void prepareDirectories() const;
  // The library's log: levels and the rotating "linphone.log".
  void configureLogging(const LinphoneBindings& lp) const;
  // The factory's data, configuration and resource directories.
  void configureFactory(const LinphoneBindings& lp, LinphoneFactory* factory) const;
  // Everything set on a new core before it starts.
  void configureCore(const LinphoneBindings& lp, LinphoneFactory* factory, LinphoneCore* core);
  void iterate();
  // When the datagram the library reads next is an INVITE naming a line that
  // is not the default one, makes that line the default for the iteration;
  // true when it did (restoreDefaultAccount puts the default back).
  bool speakAsInvitedLine();
  void restoreDefaultAccount();
  // Points the guards at the ports the core now listens on.
  void guardPorts();
  // Iterates as soon as the UDP socket has a datagram (between ticks too).
  void watchSipSocket();
  void sipSocketReadable();

  // The library's C callbacks, forwarded to the host that owns their core. No
  // exception travels back into the library.
  static void registrationTrampoline(LinphoneCore* core, LinphoneAccount* account,
                                     LinphoneRegistrationState state, const char* message);
  static void callStateTrampoline(LinphoneCore* core, LinphoneCall* call, LinphoneCallState state,
                                  const char* message);
  static void callCreatedTrampoline(LinphoneCore* core, LinphoneCall* call);
  static EngineCoreHost* hostFor(LinphoneCore* core);

  const std::string dataDirectory_;
  const std::string logDirectory_;
  const Events events_;
  const int incomingTimeoutSeconds_;

  std::unique_ptr<LinphoneBindings> lp_;  // from the first successful core creation on
  LinphoneFactory* factory_ = nullptr;
  LinphoneCore* core_ = nullptr;  // one reference, ours
  LinphoneCoreCbs* coreCbs_ = nullptr;
  platform::Timer iterationTimer_;
  platform::Timer soonIteration_;
  PbxAddresses pbxAddresses_;
  // Looks at the core's UDP socket before every iteration (datagram_guard.h).
  DatagramGuard datagramGuard_;
  // Looks at the connections the core accepted in an iteration (connection_guard.h).
  ConnectionGuard connectionGuard_;
  int ticksSinceConnectionRound_ = 0;
  platform::ReadableWatch sipReadable_;
  std::set<SipTransport> enabledTransports_;
  CallAudioSettings callAudioSettings_{120, true};
  bool closed_ = false;
  std::optional<std::string> startError_;
};

}  // namespace tavrin
