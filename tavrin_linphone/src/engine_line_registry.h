#pragma once
// EngineLineRegistry: the engine's lines in the library: one entry per line
// handed to the library (its account and its own credentials), from register
// until it is removed; the codecs the lines ask for; the library's
// registration callback. Their states, events and the operations' waits are
// kept in LineRegistrations, which needs no library.
//
// A line is taken over by the newest operation on it: a register or an
// un-registration that comes while an older one still waits makes the older
// one give way (it fails, or completes having touched nothing more).
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async/broadcast.h"
#include "platform/async/task.h"
#include "tavrin_linphone/src/bindings.h"
#include "tavrin_linphone/src/engine_core_host.h"
#include "tavrin_linphone/src/line_registrations.h"
#include "tavrin_sip/src/account_registration.h"
#include "tavrin_sip/src/ordered_map.h"
#include "tavrin_sip/src/registration_state.h"
#include "tavrin_sip/src/sip_account.h"

namespace tavrin {

class EngineLineRegistry {
 public:
  // How long the registrar's answers are awaited.
  struct Timeouts {
    // A register fails with "Sin respuesta de la central" (408) after this.
    int registrationMs = 15000;
    // An un-registration gives up after this; running out of time is no error.
    int unregistrationMs = 3000;
  };

  // One line handed to the library.
  struct Line {
    SipAccount account;
    LinphoneAccount* libraryAccount = nullptr;  // one reference, ours
    // This line's own credentials (one reference, ours). The library keeps a
    // single entry per user and domain; when another line with the same user
    // and domain is removed, these are handed to the library again.
    LinphoneAuthInfo* authInfo = nullptr;
  };

  EngineLineRegistry(EngineCoreHost& host, Timeouts timeouts);
  EngineLineRegistry(const EngineLineRegistry&) = delete;
  EngineLineRegistry& operator=(const EngineLineRegistry&) = delete;

  platform::Stream<AccountRegistration> changes() const { return registrations_.changes(); }
  const OrderedMap<RegistrationState>& registrations() const { return registrations_.all(); }

  // Completes once the line is registered (creating the core first if needed).
  platform::Task<void> registerAccount(SipAccount account, std::string password);
  // Un-registers the line (waiting at most the un-registration time for each
  // answer: the pending REGISTER's, then the un-REGISTER's) and forgets it. Never fails for an
  // unknown id. The line's calls are not this registry's: end them first.
  platform::Task<void> unregister(std::string accountId);

  // The library's registration callback.
  void onRegistrationChanged(LinphoneAccount* libraryAccount, int state, const char* message);

  // The line with that id, or with that library account; null when none.
  Line* find(std::string_view accountId) const;
  Line* find(const LinphoneAccount* libraryAccount) const;
  // The line, when it is registered; else SipException "La cuenta no está registrada".
  Line& requireRegistered(const std::string& accountId) const;
  // The lines' accounts and ids, in the order they were registered.
  std::vector<const SipAccount*> accounts() const;
  std::vector<std::string> ids() const;

  // Drops every line's library objects, without telling the library (the core
  // is being released).
  void releaseAll();
  // Ends the registration events.
  void close() { registrations_.close(); }

 private:
  // Leaves the line's own URI alone in the Contact its dialogs carry (see
  // the .cpp).
  void keepOwnContact(const Line& line) const;
  // Takes a line out of the library; with sendUnregister, a registered line is
  // un-registered first, and a line whose REGISTER is still unanswered waits
  // for that answer (at most the un-registration time) and is un-registered
  // when it registered. Completes with nothing once done. When a newer
  // operation took the line over meanwhile it completes, having touched nothing
  // more, with the reason that operation gave; `reason` is what this one tells
  // an older operation still waiting on the line.
  platform::Task<std::optional<std::string>> removeAccount(std::string accountId,
                                                           bool sendUnregister, std::string reason);
  // The synchronous end of removeAccount: out of the table and the library.
  void detach(const std::string& accountId);
  // Removes the line's credentials from the library, handing back those of
  // another line with the same user and domain.
  void removeAuth(const SipAccount& account);
  // Enables exactly the codecs the lines ask for (and the new one's).
  void configureCodecs(const SipAccount& adding);
  std::optional<int> protocolCode(const Line& line) const;
  // Marks a new operation on the line (a register, an un-registration) and
  // gives its number; `reason` is what an older one still waiting is told.
  unsigned takeOver(const std::string& accountId, std::string reason);
  // The reason of the newer operation that took the line over after
  // `operation`, or nothing while `operation` is the newest.
  std::optional<std::string> takenOver(const std::string& accountId, unsigned operation) const;

  EngineCoreHost& host_;
  const Timeouts timeouts_;
  LineRegistrations registrations_;
  // In the order the lines were registered; the first is the library's default.
  std::vector<std::unique_ptr<Line>> lines_;
  // The newest operation on each line.
  struct Operation {
    unsigned serial = 0;
    std::string reason;
  };
  std::map<std::string, Operation> operations_;
};

}  // namespace tavrin
