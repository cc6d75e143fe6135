#include "tavrin_linphone/src/engine_line_registry.h"

#include <algorithm>
#include <set>
#include <utility>

#include "tavrin_linphone/src/bctbx_list.h"
#include "tavrin_linphone/src/c_string.h"
#include "tavrin_linphone/src/line_param.h"
#include "tavrin_linphone/src/register_outcome.h"
#include "tavrin_linphone/src/scratch_strings.h"
#include "tavrin_sip/src/sip_exception.h"
#include "tavrin_sip/src/sip_text.h"

namespace tavrin {

namespace {

constexpr int kRegistrationExpiresSeconds = 600;
constexpr const char* kNotRegisteredMessage = "La cuenta no está registrada";
// What an older operation still waiting on a line is told when a newer one
// takes the line over.
constexpr const char* kReplacedReason = "Registro reemplazado: la línea se volvió a registrar";
constexpr const char* kCancelledReason = "Registro cancelado: la línea se desconectó";
// How long a register waits for its central's addresses before it goes on
// without them (the look-up still lands when it ends).
constexpr int kAddressWaitMs = 2000;

const char* transportName(SipTransport transport) {
  switch (transport) {
    case SipTransport::tcp:
      return "tcp";
    case SipTransport::tls:
      return "tls";
    default:
      return "udp";
  }
}

}  // namespace

EngineLineRegistry::EngineLineRegistry(EngineCoreHost& host, Timeouts timeouts)
    : host_(host), timeouts_(timeouts) {}

// ---------------------------------------------------------------- register

platform::Task<void> EngineLineRegistry::registerAccount(SipAccount account, std::string password) {
  if (account.transport == SipTransport::wss) {
    throw SipException("WSS es solo para la versión web; en nativo usar UDP, TCP o TLS");
  }
  host_.ensureCore();
  const std::string id = account.id;
  const unsigned operation = takeOver(id, kReplacedReason);

  if (find(id)) {
    // Un-register the old registration first. When a newer register or
    // unregister of the line comes in meanwhile, this one gives way to it.
    // (The result is named before it is tested: GCC 12 destroys a temporary
    // argument twice when the co_await sits inside an if condition.)
    const std::optional<std::string> gaveWay = co_await removeAccount(id, true, kReplacedReason);
    if (gaveWay) throw SipException(*gaveWay);
    host_.ensureCore();
  }

  // The central's addresses are known before the REGISTER goes: the calls it
  // sends once the line is registered come from them, and the engine takes
  // requests from nowhere else.
  platform::Task<void> addresses =
      host_.pbxAddresses().resolve(id, account, kAddressWaitMs);
  co_await addresses;
  host_.ensureCore();
  if (const std::optional<std::string> newer = takenOver(id, operation)) {
    throw SipException(*newer);
  }

  RegistrationWait* wait = nullptr;
  {
    const LinphoneBindings& lp = host_.lp();
    LinphoneCore* core = host_.core();
    host_.ensureTransport(account.transport);
    configureCodecs(account);

    ScratchStrings text;
    const bool hasAuthUser = account.authUsername && !account.authUsername->empty();
    LinphoneAuthInfo* auth = lp.linphone_factory_create_auth_info_2(
        host_.factory(), text(account.username),
        hasAuthUser ? text(*account.authUsername) : nullptr, text(password), nullptr, nullptr,
        text(account.domain), nullptr);
    lp.linphone_core_add_auth_info(core, auth);

    LinphoneAccount* libraryAccount = nullptr;
    LinphoneAccountParams* params = lp.linphone_core_create_account_params(core);
    try {
      LinphoneAddress* identity = host_.createAddress(account.aor());
      if (account.displayName && !account.displayName->empty()) {
        (void)lp.linphone_address_set_display_name(identity, text(*account.displayName));
      }
      (void)lp.linphone_account_params_set_identity_address(params, identity);
      lp.linphone_address_unref(identity);

      const std::string server = "sip:" + account.domain + ":" + std::to_string(account.port) +
                                 ";transport=" + transportName(account.transport);
      if (lp.linphone_account_params_set_server_addr(params, text(server)) != 0) {
        throw SipException("Dirección de la central inválida: " + server);
      }
      lp.linphone_account_params_enable_register(params, TRUE);
      lp.linphone_account_params_set_expires(params, kRegistrationExpiresSeconds);
      // Incoming calls carry this back in their request URI: it names the line.
      lp.linphone_account_params_set_contact_uri_parameters(params,
                                                            text("zline=" + lineParamValue(id)));
      // liblinphone 5.1 cannot put an account on call parameters; calls find
      // the line's proxy configuration by this key instead.
      lp.linphone_account_params_set_idkey(params, text(id));
      libraryAccount = lp.linphone_core_create_account(core, params);
    } catch (...) {
      lp.linphone_account_params_unref(params);
      removeAuth(account);
      lp.linphone_auth_info_unref(auth);
      throw;
    }
    // The account shares the parameters; ours can go now.
    lp.linphone_account_params_unref(params);

    auto line = std::make_unique<Line>();
    line->account = account;
    line->libraryAccount = libraryAccount;
    line->authInfo = auth;
    lines_.push_back(std::move(line));
    wait = &registrations_.begin(id, timeouts_.registrationMs);

    registrations_.set(id, RegistrationState::registering());
    (void)lp.linphone_core_add_account(core, libraryAccount);
    if (lines_.size() == 1) lp.linphone_core_set_default_account(core, libraryAccount);
    // The library sends the REGISTER from its next iteration.
    host_.iterateSoon();
  }

  const RegistrationWait::Outcome outcome = co_await registrations_.outcome(id, wait);
  // A newer operation owns the line now: leave its entry and state alone.
  if (outcome.kind == RegistrationWait::Outcome::Kind::superseded) {
    throw SipException(outcome.reason);
  }
  // Still ours: whoever takes a line away supersedes its wait first.
  Line* line = find(id);
  if (!line) throw SipException(kCancelledReason);

  const RegistrationState result = registerResult(outcome);
  if (result.status == RegistrationStatus::registered) co_return;

  const std::optional<int> code = protocolCode(*line);
  detach(id);
  // The failure is published only now, after the clean-up.
  registrations_.set(id, result);
  throw registerFailure(code, result);
}

void EngineLineRegistry::configureCodecs(const SipAccount& adding) {
  std::vector<std::string> names;
  auto add = [&names](const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  };
  for (const auto& line : lines_) {
    for (const std::string& name : line->account.codecs) add(name);
  }
  for (const std::string& name : adding.codecs) add(name);

  std::set<std::string> wanted;
  for (const std::string& name : names) wanted.insert(sip_text::asciiUpper(name));
  const LinphoneBindings& lp = host_.lp();
  const BctbxList list(lp, lp.linphone_core_get_audio_payload_types(host_.core()),
                       lp.linphone_payload_type_unref);
  for (LinphonePayloadType* payload : list.items<LinphonePayloadType>()) {
    const std::optional<std::string> mime =
        readCString(lp.linphone_payload_type_get_mime_type(payload));
    const bool enable = mime && wanted.count(sip_text::asciiUpper(*mime)) > 0;
    (void)lp.linphone_payload_type_enable(payload, enable ? TRUE : FALSE);
  }
}

// ---------------------------------------------------------------- unregister and removal

platform::Task<void> EngineLineRegistry::unregister(std::string accountId) {
  (void)takeOver(accountId, kCancelledReason);
  const std::optional<std::string> gaveWay =
      co_await removeAccount(accountId, true, kCancelledReason);
  if (gaveWay) co_return;  // a newer operation took the line over
  registrations_.forget(accountId);
  // Also when a register still waits for the central's addresses: it gives
  // way, and what its look-up finds is dropped.
  host_.pbxAddresses().forget(accountId);
}

platform::Task<std::optional<std::string>> EngineLineRegistry::removeAccount(std::string accountId,
                                                                             bool sendUnregister,
                                                                             std::string reason) {
  if (!host_.hasBindings()) co_return std::nullopt;
  Line* line = find(accountId);
  if (!line) co_return std::nullopt;
  registrations_.supersede(accountId, reason);

  if (sendUnregister && registrations_.of(accountId).status == RegistrationStatus::registering) {
    // A REGISTER still in flight creates a binding when its 200 comes, and the
    // library does not un-register an account it is told to remove before
    // then: it only drops its state. Wait (at most the un-registration time)
    // for that answer; when it registered the line, un-register it below.
    RegistrationWait* wait = &registrations_.begin(accountId, timeouts_.unregistrationMs);
    const RegistrationWait::Outcome outcome = co_await registrations_.outcome(accountId, wait);
    if (outcome.kind == RegistrationWait::Outcome::Kind::superseded) co_return outcome.reason;
    line = find(accountId);
    if (!line) co_return std::nullopt;
  }

  if (sendUnregister && registrations_.of(accountId).status == RegistrationStatus::registered) {
    const LinphoneBindings& lp = host_.lp();
    RegistrationWait* wait = &registrations_.begin(accountId, timeouts_.unregistrationMs);
    // Registering switched off on a copy of the parameters: the library sends
    // the un-REGISTER (challenged and authenticated again like any other).
    LinphoneAccountParams* copy =
        lp.linphone_account_params_clone(lp.linphone_account_get_params(line->libraryAccount));
    lp.linphone_account_params_enable_register(copy, FALSE);
    lp.linphone_account_set_params(line->libraryAccount, copy);
    lp.linphone_account_params_unref(copy);

    // The Cleared callback ends the wait and publishes unregistered; running
    // out of time is not an error.
    const RegistrationWait::Outcome outcome = co_await registrations_.outcome(accountId, wait);
    if (outcome.kind == RegistrationWait::Outcome::Kind::superseded) co_return outcome.reason;
    if (!find(accountId)) co_return std::nullopt;
  }

  detach(accountId);
  co_return std::nullopt;
}

void EngineLineRegistry::detach(const std::string& accountId) {
  auto it = std::find_if(lines_.begin(), lines_.end(),
                         [&](const auto& l) { return l->account.id == accountId; });
  if (it == lines_.end()) return;
  std::unique_ptr<Line> line = std::move(*it);
  lines_.erase(it);
  registrations_.supersede(accountId, kCancelledReason);

  const LinphoneBindings& lp = host_.lp();
  LinphoneCore* core = host_.core();
  host_.pbxAddresses().forget(accountId);
  lp.linphone_core_remove_account(core, line->libraryAccount);
  lp.linphone_account_unref(line->libraryAccount);
  removeAuth(line->account);
  if (line->authInfo) lp.linphone_auth_info_unref(line->authInfo);
  if (!lines_.empty()) lp.linphone_core_set_default_account(core, lines_.front()->libraryAccount);
}

void EngineLineRegistry::removeAuth(const SipAccount& account) {
  const LinphoneBindings& lp = host_.lp();
  LinphoneCore* core = host_.core();
  ScratchStrings text;
  const LinphoneAuthInfo* found =
      lp.linphone_core_find_auth_info(core, nullptr, text(account.username), text(account.domain));
  if (found) lp.linphone_core_remove_auth_info(core, found);
  // The library keeps one credential per user and domain. Another line with the
  // same user on the same domain must keep working: hand the library the
  // credentials of the latest such line again.
  for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
    const Line& other = **it;
    if (other.authInfo && other.account.username == account.username &&
        other.account.domain == account.domain) {
      lp.linphone_core_add_auth_info(core, other.authInfo);
      break;
    }
  }
}

void EngineLineRegistry::releaseAll() {
  std::vector<std::unique_ptr<Line>> lines = std::move(lines_);
  lines_.clear();
  const LinphoneBindings& lp = host_.lp();
  for (const auto& line : lines) {
    lp.linphone_account_unref(line->libraryAccount);
    if (line->authInfo) lp.linphone_auth_info_unref(line->authInfo);
  }
}

// ---------------------------------------------------------------- the library's reports

void EngineLineRegistry::onRegistrationChanged(LinphoneAccount* libraryAccount, int state,
                                               const char* message) {
  const Line* line = find(libraryAccount);
  if (!line) return;
  // Each answered registration (the first and every refresh) looks the
  // central up again, as the library itself does before it sends one.
  if (static_cast<LibraryRegistrationState>(state) == LibraryRegistrationState::ok) {
    keepOwnContact(*line);
    platform::detach(host_.pbxAddresses().resolve(line->account.id, line->account, 0));
  }
  registrations_.report(line->account.id, static_cast<LibraryRegistrationState>(state), [&] {
    std::optional<std::string> reason =
        host_.errorInfoText(host_.lp().linphone_account_get_error_info(libraryAccount));
    if (!reason) reason = readCString(message);
    return reason;
  });
}

void EngineLineRegistry::keepOwnContact(const Line& line) const {
  // Each answered REGISTER (the first and every refresh) makes the library
  // take the Contact the registrar sent back as the line's contact, and every
  // INVITE, answer and REFER of the line's dialogs then carries it whole, with
  // the registrar's bookkeeping of the binding (";expires=600",
  // ";received=...", the instance id). A dialog's Contact is the line's own
  // URI: its user, host, port, transport and "zline", which the registrar
  // sends back as it was registered. So the header's parameters go and the
  // URI stays; the library reads this address for each new dialog.
  const LinphoneBindings& lp = host_.lp();
  LinphoneAddress* contact = lp.linphone_account_get_contact_address(line.libraryAccount);
  if (!contact) return;
  lp.linphone_address_set_params(contact, "");

  // A resume is the exception: liblinphone 5.1 builds its re-INVITE's Contact
  // from the registration's own copy (the REGISTER operation's, which the
  // answer has just set to the registrar's header whole), not from the
  // account's address. That copy gets the same URI. Reached through internals
  // the library exports without declaring them, bound only on the library
  // build they were proven on; without them (another build) the resume
  // alone keeps the registrar's parameters, as the library makes it.
  if (!lp.linphone_proxy_config_get_op || !lp.sal_address_new || !lp.sal_address_unref ||
      !lp.sal_op_set_contact_address) {
    return;
  }
  ScratchStrings text;
  LinphoneProxyConfig* proxy =
      lp.linphone_core_get_proxy_config_by_idkey(host_.core(), text(line.account.id));
  LinphonePrivate::SalOp* registration = proxy ? lp.linphone_proxy_config_get_op(proxy) : nullptr;
  if (!registration) return;
  const std::optional<std::string> uri =
      lp.takeString(lp.linphone_address_as_string_uri_only(contact));
  if (!uri) return;
  SalAddress* own = lp.sal_address_new(uri->c_str());
  if (!own) return;
  lp.sal_op_set_contact_address(registration, own);  // keeps a clone
  lp.sal_address_unref(own);
}

std::optional<int> EngineLineRegistry::protocolCode(const Line& line) const {
  const LinphoneBindings& lp = host_.lp();
  const LinphoneErrorInfo* info = lp.linphone_account_get_error_info(line.libraryAccount);
  if (!info) return std::nullopt;
  const int code = lp.linphone_error_info_get_protocol_code(info);
  if (code == 0) return std::nullopt;
  return code;
}

// ---------------------------------------------------------------- lookups

unsigned EngineLineRegistry::takeOver(const std::string& accountId, std::string reason) {
  Operation& latest = operations_[accountId];
  latest.reason = std::move(reason);
  return ++latest.serial;
}

std::optional<std::string> EngineLineRegistry::takenOver(const std::string& accountId,
                                                         unsigned operation) const {
  auto it = operations_.find(accountId);
  if (it == operations_.end() || it->second.serial == operation) return std::nullopt;
  return it->second.reason;
}

EngineLineRegistry::Line* EngineLineRegistry::find(std::string_view accountId) const {
  for (const auto& line : lines_) {
    if (line->account.id == accountId) return line.get();
  }
  return nullptr;
}

EngineLineRegistry::Line* EngineLineRegistry::find(const LinphoneAccount* libraryAccount) const {
  if (!libraryAccount) return nullptr;
  for (const auto& line : lines_) {
    if (line->libraryAccount == libraryAccount) return line.get();
  }
  return nullptr;
}

EngineLineRegistry::Line& EngineLineRegistry::requireRegistered(
    const std::string& accountId) const {
  Line* line = find(accountId);
  if (!line || registrations_.of(accountId).status != RegistrationStatus::registered) {
    throw SipException(kNotRegisteredMessage);
  }
  return *line;
}

std::vector<const SipAccount*> EngineLineRegistry::accounts() const {
  std::vector<const SipAccount*> out;
  out.reserve(lines_.size());
  for (const auto& line : lines_) out.push_back(&line->account);
  return out;
}

std::vector<std::string> EngineLineRegistry::ids() const {
  std::vector<std::string> out;
  out.reserve(lines_.size());
  for (const auto& line : lines_) out.push_back(line->account.id);
  return out;
}

}  // namespace tavrin
