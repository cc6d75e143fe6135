// LinphoneSipEngine: the core (creation, iteration, transports, audio
// settings, setters, streams, dispose) and the lines (register, unregister,
// the registration callback). Calls and media live in their own files.
#include "tavrin_linphone/src/linphone_sip_engine.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <unordered_map>
#include <utility>

#include "platform/core/debug.h"
#include "tavrin_linphone/src/bctbx_list.h"
#include "tavrin_linphone/src/c_string.h"
#include "tavrin_linphone/src/library_loader.h"
#include "tavrin_linphone/src/scratch_strings.h"

namespace tavrin {

namespace {

constexpr const char* kUserAgentName = "TavrinConnect";
constexpr int kIterationMs = 20;
constexpr int kRegistrationExpiresSeconds = 600;
constexpr int kIncomingTimeoutSeconds = 180;
constexpr std::size_t kLogFileMaxBytes = 10485760;
// The library's message, warning, error and fatal levels: no debug or trace output.
constexpr unsigned int kLogLevelMask = 60;

constexpr const char* kDisposedMessage = "El motor SIP ya se cerró";
constexpr const char* kNoAnswerMessage = "Sin respuesta de la central";
constexpr const char* kBadCredentialsMessage = "Usuario o contraseña incorrectos";
constexpr const char* kNotRegisteredMessage = "La cuenta no está registrada";
constexpr const char* kUnregisteredEndReason = "Cuenta desregistrada";
// What an older register still waiting on a line is told when a newer
// operation takes the line over.
constexpr const char* kReplacedReason = "Registro reemplazado: la línea se volvió a registrar";
constexpr const char* kCancelledReason = "Registro cancelado: la línea se desconectó";

// Library states of an account registration.
constexpr int kRegistrationNone = 0;
constexpr int kRegistrationProgress = 1;
constexpr int kRegistrationOk = 2;
constexpr int kRegistrationCleared = 3;
constexpr int kRegistrationFailed = 4;
constexpr int kRegistrationRefreshing = 5;

// Which engine a core's callbacks belong to. The library's C callbacks carry
// only the core; every engine enters its core here when it creates it and
// leaves when it releases it. UI thread only.
std::unordered_map<const LinphoneCore*, LinphoneSipEngine*>& enginesByCore() {
  static std::unordered_map<const LinphoneCore*, LinphoneSipEngine*> engines;
  return engines;
}

// liblinphone 5.1 appends its file names straight onto the directories it is
// given: without the trailing "/" its database would be written beside the
// folder ("linphonelinphone.db") instead of inside it.
std::string asDirectory(const std::string& path) {
  return path.ends_with('/') ? path : path + "/";
}

std::string asciiUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

bool isLineParamChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.';
}

void applyTransports(const LinphoneBindings& lp, LinphoneFactory* factory, LinphoneCore* core,
                     const std::set<SipTransport>& enabled) {
  constexpr int kRandomPort = -1;
  constexpr int kOff = 0;
  auto portFor = [&](SipTransport t) { return enabled.count(t) ? kRandomPort : kOff; };
  LinphoneTransports* transports = lp.linphone_factory_create_transports(factory);
  lp.linphone_transports_set_udp_port(transports, portFor(SipTransport::udp));
  lp.linphone_transports_set_tcp_port(transports, portFor(SipTransport::tcp));
  lp.linphone_transports_set_tls_port(transports, portFor(SipTransport::tls));
  lp.linphone_transports_set_dtls_port(transports, kOff);
  (void)lp.linphone_core_set_transports(core, transports);
  lp.linphone_transports_unref(transports);
}

void applyAudioSettingsTo(const LinphoneBindings& lp, LinphoneCore* core,
                          const CallAudioSettings& settings) {
  lp.linphone_core_set_audio_jittcomp(core, settings.jitterBufferMs);
  // Always adaptive; the configured milliseconds are its nominal size.
  lp.linphone_core_enable_audio_adaptive_jittcomp(core, TRUE);
  lp.linphone_core_enable_echo_cancellation(core, settings.echoCancellation ? TRUE : FALSE);
}

}  // namespace

// ---------------------------------------------------------------- construction

LinphoneSipEngine::LinphoneSipEngine(std::string dataDirectory, std::string logDirectory)
    : LinphoneSipEngine(std::move(dataDirectory), std::move(logDirectory), Options{}) {}

LinphoneSipEngine::LinphoneSipEngine(std::string dataDirectory, std::string logDirectory,
                                     Options options)
    : dataDirectory_(std::move(dataDirectory)),
      logDirectory_(std::move(logDirectory)),
      options_(options) {}

LinphoneSipEngine::~LinphoneSipEngine() {
  iterationTimer_.cancel();
  try {
    releaseCore();
  } catch (...) {
    platform::reportUnhandledError(std::current_exception());
  }
}

// ---------------------------------------------------------------- the core

const LinphoneBindings& LinphoneSipEngine::ensureCore() {
  if (disposed_) throw SipException(kDisposedMessage);
  if (lp_) return *lp_;

  auto lp = std::make_unique<LinphoneBindings>(loadLinphone(), loadBctoolbox());
  std::filesystem::create_directories(dataDirectory_);
  std::filesystem::create_directories(logDirectory_);

  ScratchStrings text;
  LinphoneLoggingService* logging = lp->linphone_logging_service_get();
  lp->linphone_logging_service_set_log_level_mask(logging, kLogLevelMask);
  lp->linphone_logging_service_set_log_file(logging, text(logDirectory_), "linphone.log",
                                            kLogFileMaxBytes);

  LinphoneFactory* factory = lp->linphone_factory_get();
  lp->linphone_factory_set_data_dir(factory, text(asDirectory(dataDirectory_)));
  lp->linphone_factory_set_config_dir(factory, text(asDirectory(dataDirectory_)));
  lp->linphone_factory_set_top_resources_dir(factory, text(linphoneResourcesDir()));

  LinphoneCore* core = lp->linphone_factory_create_core_3(factory, nullptr, nullptr, nullptr);
  if (!core) throw SipException("liblinphone no pudo crear el core");

  enginesByCore()[core] = this;
  LinphoneCoreCbs* cbs = lp->linphone_factory_create_core_cbs(factory);
  auto abandon = [&] {
    lp->linphone_core_remove_callbacks(core, cbs);
    lp->linphone_core_cbs_unref(cbs);
    lp->linphone_core_unref(core);
    enginesByCore().erase(core);
    enabledTransports_.clear();
  };
  try {
    lp->linphone_core_cbs_set_call_state_changed(cbs, &LinphoneSipEngine::callStateTrampoline);
    lp->linphone_core_cbs_set_call_created(cbs, &LinphoneSipEngine::callCreatedTrampoline);
    lp->linphone_core_cbs_set_account_registration_state_changed(
        cbs, &LinphoneSipEngine::accountRegistrationTrampoline);
    lp->linphone_core_add_callbacks(core, cbs);

    lp->linphone_core_enable_auto_iterate(core, FALSE);
    lp->linphone_core_enable_video_capture(core, FALSE);
    lp->linphone_core_enable_video_display(core, FALSE);
    applyAudioSettingsTo(*lp, core, callAudioSettings_);
    lp->linphone_core_enable_ipv6(core, FALSE);
    lp->linphone_core_set_use_rfc2833_for_dtmf(core, TRUE);
    lp->linphone_core_set_audio_port_range(core, 10000, 20000);
    lp->linphone_core_set_inc_timeout(core, kIncomingTimeoutSeconds);
    // Shared media resources, so that several calls can hold media at once.
    lp->linphone_core_set_media_resource_mode(core, LinphoneSharedMediaResources);
    lp->linphone_config_set_int(lp->linphone_core_get_config(core), "sip",
                                "reject_duplicated_calls", 0);
    lp->linphone_core_set_user_agent(core, kUserAgentName, lp->linphone_core_get_version());

    enabledTransports_ = {SipTransport::udp};
    applyTransports(*lp, factory, core, enabledTransports_);

    if (lp->linphone_core_start(core) != 0) throw SipException("liblinphone no pudo arrancar");
  } catch (...) {
    abandon();
    throw;
  }

  lp_ = std::move(lp);
  factory_ = factory;
  core_ = core;
  coreCbs_ = cbs;
  guardUdpPort();
  iterationTimer_ = platform::Timer::periodic(kIterationMs, [this] { iterate(); });

  defaultRingerDeviceId_ = readCString(lp_->linphone_core_get_ringer_device(core_));
  defaultRingFile_ = readCString(lp_->linphone_core_get_ring(core_));
  return *lp_;
}

void LinphoneSipEngine::ensureTransport(SipTransport transport) {
  if (!enabledTransports_.insert(transport).second) return;
  applyTransports(*lp_, factory_, core_, enabledTransports_);
  guardUdpPort();
}

void LinphoneSipEngine::guardUdpPort() {
  LinphoneTransports* used = lp_->linphone_core_get_transports_used(core_);
  datagramGuard_.watchPort(lp_->linphone_transports_get_udp_port(used));
  lp_->linphone_transports_unref(used);
}

void LinphoneSipEngine::applyAudioSettings() {
  if (core_) applyAudioSettingsTo(*lp_, core_, callAudioSettings_);
}

void LinphoneSipEngine::iterate() {
  // The library must never read a datagram that is no whole message; while a
  // flood of them outlasts the guard's look, this iteration waits for the next.
  if (core_ && datagramGuard_.clearHead()) lp_->linphone_core_iterate(core_);
}

void LinphoneSipEngine::releaseCore() {
  if (!core_) return;
  const LinphoneBindings& lp = *lp_;
  lp.linphone_core_remove_callbacks(core_, coreCbs_);
  lp.linphone_core_cbs_unref(coreCbs_);
  coreCbs_ = nullptr;
  lp.linphone_core_stop(core_);

  // What dispose normally stopped already; an engine destroyed without dispose
  // still releases them.
  if (micRecorder_) {
    lp.linphone_recorder_close(micRecorder_);
    lp.linphone_recorder_unref(micRecorder_);
    micRecorder_ = nullptr;
  }
  if (localPlayer_) {
    lp.linphone_player_close(localPlayer_);
    lp.linphone_player_unref(localPlayer_);
    localPlayer_ = nullptr;
  }

  // No snapshot is published for these calls.
  std::vector<std::unique_ptr<CallEntry>> calls = std::move(calls_);
  calls_.clear();
  for (const auto& entry : calls) lp.linphone_call_unref(entry->nativeCall);

  std::vector<std::unique_ptr<AccountEntry>> accounts = std::move(accounts_);
  accounts_.clear();
  for (const auto& entry : accounts) {
    lp.linphone_account_unref(entry->libraryAccount);
    if (entry->authInfo) lp.linphone_auth_info_unref(entry->authInfo);
  }

  lp.linphone_core_unref(core_);
  enginesByCore().erase(core_);
  core_ = nullptr;
}

LinphoneSipEngine* LinphoneSipEngine::engineFor(LinphoneCore* core) {
  auto it = enginesByCore().find(core);
  return it == enginesByCore().end() ? nullptr : it->second;
}

// No exception may travel back into the library's C code.
void LinphoneSipEngine::accountRegistrationTrampoline(LinphoneCore* core, LinphoneAccount* account,
                                                      LinphoneRegistrationState state,
                                                      const char* message) {
  try {
    if (LinphoneSipEngine* engine = engineFor(core)) {
      engine->onRegistrationChanged(account, static_cast<int>(state), message);
    }
  } catch (...) {
    platform::reportUnhandledError(std::current_exception());
  }
}

void LinphoneSipEngine::callStateTrampoline(LinphoneCore* core, LinphoneCall* call,
                                            LinphoneCallState state, const char* message) {
  try {
    if (LinphoneSipEngine* engine = engineFor(core)) {
      engine->onCallStateChanged(call, static_cast<int>(state), message);
    }
  } catch (...) {
    platform::reportUnhandledError(std::current_exception());
  }
}

void LinphoneSipEngine::callCreatedTrampoline(LinphoneCore* core, LinphoneCall* call) {
  try {
    if (LinphoneSipEngine* engine = engineFor(core)) engine->onCallCreated(call);
  } catch (...) {
    platform::reportUnhandledError(std::current_exception());
  }
}

// ---------------------------------------------------------------- streams and setters

platform::Stream<AccountRegistration> LinphoneSipEngine::registrationChanges() const {
  return registrationEvents_.stream();
}

platform::Stream<SipCall> LinphoneSipEngine::callUpdates() const {
  return callEvents_.stream();
}

OrderedMap<RegistrationState> LinphoneSipEngine::registrations() const {
  return registrations_;
}

platform::Task<void> LinphoneSipEngine::setAudioRoutes(OrderedMap<AudioRoute> routes) {
  audioRoutes_ = std::move(routes);
  return platform::Task<void>::ready();
}

platform::Task<void> LinphoneSipEngine::setContactRingtones(OrderedMap<std::string> ringtones) {
  contactRingtones_ = std::move(ringtones);
  return platform::Task<void>::ready();
}

platform::Task<void> LinphoneSipEngine::setCallAudioSettings(CallAudioSettings settings) {
  callAudioSettings_ = settings;
  applyAudioSettings();
  return platform::Task<void>::ready();
}

// ---------------------------------------------------------------- dispose

platform::Task<void> LinphoneSipEngine::dispose() {
  if (disposed_) co_return;
  disposed_ = true;

  if (lp_) {
    // Every line's un-REGISTER goes out at once and the answers are awaited
    // together, so the whole wait stays within one un-registration time however
    // many lines there are (the exit waits only a little longer than that).
    std::vector<std::string> ids;
    for (const auto& entry : accounts_) ids.push_back(entry->account.id);
    std::vector<platform::Task<void>> unregistering;
    for (const std::string& id : ids) unregistering.push_back(unregister(id));
    std::exception_ptr failure;
    for (const auto& task : unregistering) {
      try {
        co_await task;
      } catch (const SipException&) {
        // An un-registration the library could not do changes nothing here.
      } catch (...) {
        if (!failure) failure = std::current_exception();
      }
    }
    if (failure) std::rethrow_exception(failure);

    co_await stopMicRecording();
    co_await stopLocalPlayback();

    iterationTimer_.cancel();
    releaseCore();
  }

  registrationEvents_.close();
  callEvents_.close();
}

// ---------------------------------------------------------------- lines

platform::Task<void> LinphoneSipEngine::registerAccount(SipAccount account, std::string password) {
  if (account.transport == SipTransport::wss) {
    throw SipException("WSS es solo para la versión web; en nativo usar UDP, TCP o TLS");
  }
  ensureCore();
  const std::string id = account.id;

  if (findAccount(id)) {
    // Un-register the old registration first. When a newer register or
    // unregister of the line comes in meanwhile, this one gives way to it.
    if (std::optional<std::string> gaveWay = co_await removeAccount(id, true, kReplacedReason)) {
      throw SipException(*gaveWay);
    }
    ensureCore();
  }

  RegistrationWait* wait = nullptr;
  {
    const LinphoneBindings& lp = *lp_;
    ensureTransport(account.transport);

    std::vector<std::string> codecs;
    auto addCodec = [&codecs](const std::string& name) {
      if (std::find(codecs.begin(), codecs.end(), name) == codecs.end()) codecs.push_back(name);
    };
    for (const auto& entry : accounts_) {
      for (const std::string& name : entry->account.codecs) addCodec(name);
    }
    for (const std::string& name : account.codecs) addCodec(name);
    configureCodecs(codecs);

    ScratchStrings text;
    const bool hasAuthUser = account.authUsername && !account.authUsername->empty();
    LinphoneAuthInfo* auth = lp.linphone_factory_create_auth_info_2(
        factory_, text(account.username), hasAuthUser ? text(*account.authUsername) : nullptr,
        text(password), nullptr, nullptr, text(account.domain), nullptr);
    lp.linphone_core_add_auth_info(core_, auth);

    LinphoneAccount* libraryAccount = nullptr;
    LinphoneAccountParams* params = lp.linphone_core_create_account_params(core_);
    try {
      LinphoneAddress* identity = address(account.aor());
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
      libraryAccount = lp.linphone_core_create_account(core_, params);
    } catch (...) {
      lp.linphone_account_params_unref(params);
      removeAuth(account);
      lp.linphone_auth_info_unref(auth);
      throw;
    }
    // The account shares the parameters; ours can go now.
    lp.linphone_account_params_unref(params);

    auto entry = std::make_unique<AccountEntry>();
    entry->account = account;
    entry->libraryAccount = libraryAccount;
    entry->authInfo = auth;
    entry->pendingWait = std::make_shared<RegistrationWait>(options_.registrationTimeoutMs);
    wait = entry->pendingWait.get();
    accounts_.push_back(std::move(entry));

    setRegistration(id, RegistrationState::registering());
    (void)lp.linphone_core_add_account(core_, libraryAccount);
    if (accounts_.size() == 1) lp.linphone_core_set_default_account(core_, libraryAccount);
  }

  const RegistrationWait::Outcome outcome = co_await wait->task();
  if (outcome.kind == RegistrationWait::Outcome::Kind::superseded) {
    // A newer operation owns the line now: leave its entry and state alone.
    forgetSupersededWait(wait);
    throw SipException(outcome.reason);
  }
  // Still ours: whoever takes an entry away supersedes its wait first.
  AccountEntry* entry = findAccount(id);
  if (!entry) throw SipException(kCancelledReason);
  entry->pendingWait.reset();

  const RegistrationState result = outcome.kind == RegistrationWait::Outcome::Kind::timedOut
                                       ? RegistrationState::failed(kNoAnswerMessage)
                                       : outcome.state;
  if (result.status == RegistrationStatus::registered) co_return;

  const std::optional<int> code = accountErrorCode(*entry);
  detachAccount(id);
  // The failure is published only now, after the clean-up.
  setRegistration(id, result);

  std::string message = "No se pudo registrar";
  if (code == 401 || code == 403) {
    message = kBadCredentialsMessage;
  } else if (result.message && !result.message->empty()) {
    message = *result.message;
  }
  std::optional<int> exceptionCode = code;
  if (!code && result.message == kNoAnswerMessage) exceptionCode = 408;
  throw SipException(message, exceptionCode);
}

platform::Task<void> LinphoneSipEngine::unregister(std::string accountId) {
  if (!core_) co_return;
  const LinphoneBindings& lp = *lp_;

  // End the line's live calls first; their end snapshots come with the
  // library's callbacks. Terminating may change the table, so work on a copy.
  std::vector<LinphoneCall*> natives;
  for (const auto& entry : calls_) {
    if (entry->call.accountId == accountId && !entry->call.isOver()) {
      natives.push_back(entry->nativeCall);
    }
  }
  for (LinphoneCall* native : natives) {
    auto it = std::find_if(calls_.begin(), calls_.end(),
                           [native](const auto& e) { return e->nativeCall == native; });
    if (it == calls_.end() || (*it)->call.isOver()) continue;
    (*it)->localEndReason = kUnregisteredEndReason;
    (void)lp.linphone_call_terminate(native);
  }

  if (co_await removeAccount(accountId, true, kCancelledReason)) {
    co_return;  // a newer operation took the line over
  }
  if (registrations_.find(accountId) != registrations_.end()) {
    setRegistration(accountId, RegistrationState::unregistered());
    registrations_.erase(accountId);
  }
}

platform::Task<std::optional<std::string>> LinphoneSipEngine::removeAccount(std::string accountId,
                                                                            bool sendUnregister,
                                                                            std::string reason) {
  if (!lp_) co_return std::nullopt;
  AccountEntry* entry = findAccount(accountId);
  if (!entry) co_return std::nullopt;
  supersedeWait(*entry, reason);

  if (sendUnregister && registrationOf(accountId).status == RegistrationStatus::registered) {
    const LinphoneBindings& lp = *lp_;
    entry->pendingWait = std::make_shared<RegistrationWait>(options_.unregistrationTimeoutMs);
    RegistrationWait* wait = entry->pendingWait.get();
    // Registering switched off on a copy of the parameters: the library sends
    // the un-REGISTER (challenged and authenticated again like any other).
    LinphoneAccountParams* copy =
        lp.linphone_account_params_clone(lp.linphone_account_get_params(entry->libraryAccount));
    lp.linphone_account_params_enable_register(copy, FALSE);
    lp.linphone_account_set_params(entry->libraryAccount, copy);
    lp.linphone_account_params_unref(copy);

    // The Cleared callback ends the wait and publishes unregistered; running
    // out of time is not an error.
    const RegistrationWait::Outcome outcome = co_await wait->task();
    if (outcome.kind == RegistrationWait::Outcome::Kind::superseded) {
      forgetSupersededWait(wait);
      co_return outcome.reason;
    }
    entry = findAccount(accountId);
    if (!entry) co_return std::nullopt;
    entry->pendingWait.reset();
  }

  detachAccount(accountId);
  co_return std::nullopt;
}

void LinphoneSipEngine::detachAccount(const std::string& accountId) {
  auto it = std::find_if(accounts_.begin(), accounts_.end(),
                         [&](const auto& e) { return e->account.id == accountId; });
  if (it == accounts_.end()) return;
  std::unique_ptr<AccountEntry> entry = std::move(*it);
  accounts_.erase(it);
  supersedeWait(*entry, kCancelledReason);

  const LinphoneBindings& lp = *lp_;
  lp.linphone_core_remove_account(core_, entry->libraryAccount);
  lp.linphone_account_unref(entry->libraryAccount);
  removeAuth(entry->account);
  if (entry->authInfo) lp.linphone_auth_info_unref(entry->authInfo);
  if (!accounts_.empty()) {
    lp.linphone_core_set_default_account(core_, accounts_.front()->libraryAccount);
  }
}

void LinphoneSipEngine::removeAuth(const SipAccount& account) {
  const LinphoneBindings& lp = *lp_;
  ScratchStrings text;
  const LinphoneAuthInfo* found =
      lp.linphone_core_find_auth_info(core_, nullptr, text(account.username), text(account.domain));
  if (found) lp.linphone_core_remove_auth_info(core_, found);
  // The library keeps one credential per user and domain. Another line with the
  // same user on the same domain must keep working: hand the library the
  // credentials of the latest such line again.
  for (auto it = accounts_.rbegin(); it != accounts_.rend(); ++it) {
    const AccountEntry& other = **it;
    if (other.authInfo && other.account.username == account.username &&
        other.account.domain == account.domain) {
      lp.linphone_core_add_auth_info(core_, other.authInfo);
      break;
    }
  }
}

void LinphoneSipEngine::onRegistrationChanged(LinphoneAccount* libraryAccount, int state,
                                              const char* message) {
  AccountEntry* entry = accountFor(libraryAccount);
  if (!entry) return;
  const std::string id = entry->account.id;
  const RegistrationState current = registrationOf(id);

  RegistrationState next;
  switch (state) {
    case kRegistrationNone:
      next = RegistrationState::unregistered();
      break;
    case kRegistrationProgress:
      if (current.status == RegistrationStatus::registered) return;
      next = RegistrationState::registering();
      break;
    case kRegistrationOk:
      next = RegistrationState::registered();
      break;
    case kRegistrationCleared:
      next = RegistrationState::unregistered();
      break;
    case kRegistrationFailed: {
      std::optional<std::string> reason =
          errorInfoText(lp_->linphone_account_get_error_info(libraryAccount));
      if (!reason) reason = readCString(message);
      next = RegistrationState::failed(reason.value_or("Error de registro"));
      break;
    }
    case kRegistrationRefreshing:
      return;
    default:
      next = RegistrationState::unregistered();
      break;
  }

  if (entry->pendingWait && !entry->pendingWait->decided() && state != kRegistrationProgress) {
    entry->pendingWait->answer(next);
    // The waiting register publishes its failure itself, after its clean-up.
    if (next.status != RegistrationStatus::registered &&
        current.status == RegistrationStatus::registering) {
      return;
    }
  }
  setRegistration(id, next);
}

void LinphoneSipEngine::setRegistration(const std::string& accountId,
                                        const RegistrationState& state) {
  auto it = registrations_.find(accountId);
  if (it != registrations_.end() && it->second == state) return;
  registrations_[accountId] = state;
  if (!registrationEvents_.isClosed()) registrationEvents_.add({accountId, state});
}

RegistrationState LinphoneSipEngine::registrationOf(const std::string& accountId) const {
  auto it = registrations_.find(accountId);
  return it == registrations_.end() ? RegistrationState::unregistered() : it->second;
}

std::optional<std::string> LinphoneSipEngine::errorInfoText(const LinphoneErrorInfo* info) const {
  if (!info) return std::nullopt;
  const int code = lp_->linphone_error_info_get_protocol_code(info);
  if (code == 0) return std::nullopt;
  const std::string phrase = readCString(lp_->linphone_error_info_get_phrase(info)).value_or("");
  return phrase.empty() ? std::to_string(code) : std::to_string(code) + " " + phrase;
}

LinphoneSipEngine::AccountEntry* LinphoneSipEngine::accountFor(
    const LinphoneAccount* libraryAccount) {
  if (!libraryAccount) return nullptr;
  for (const auto& entry : accounts_) {
    if (entry->libraryAccount == libraryAccount) return entry.get();
  }
  return nullptr;
}

LinphoneSipEngine::AccountEntry* LinphoneSipEngine::findAccount(std::string_view accountId) {
  for (const auto& entry : accounts_) {
    if (entry->account.id == accountId) return entry.get();
  }
  return nullptr;
}

LinphoneSipEngine::AccountEntry& LinphoneSipEngine::requireRegistered(
    const std::string& accountId) {
  AccountEntry* entry = findAccount(accountId);
  if (!entry || registrationOf(accountId).status != RegistrationStatus::registered) {
    throw SipException(kNotRegisteredMessage);
  }
  return *entry;
}

LinphoneAddress* LinphoneSipEngine::address(const std::string& uri) {
  ScratchStrings text;
  LinphoneAddress* result = lp_->linphone_factory_create_address(factory_, text(uri));
  if (!result) throw SipException("Dirección SIP inválida: " + uri);
  return result;
}

std::optional<int> LinphoneSipEngine::accountErrorCode(const AccountEntry& entry) const {
  const LinphoneErrorInfo* info = lp_->linphone_account_get_error_info(entry.libraryAccount);
  if (!info) return std::nullopt;
  const int code = lp_->linphone_error_info_get_protocol_code(info);
  if (code == 0) return std::nullopt;
  return code;
}

const char* LinphoneSipEngine::transportName(SipTransport transport) {
  switch (transport) {
    case SipTransport::tcp:
      return "tcp";
    case SipTransport::tls:
      return "tls";
    default:
      return "udp";
  }
}

void LinphoneSipEngine::configureCodecs(const std::vector<std::string>& names) {
  std::set<std::string> wanted;
  for (const std::string& name : names) wanted.insert(asciiUpper(name));
  const LinphoneBindings& lp = *lp_;
  const BctbxList list(lp, lp.linphone_core_get_audio_payload_types(core_),
                       lp.linphone_payload_type_unref);
  for (LinphonePayloadType* payload : list.items<LinphonePayloadType>()) {
    const std::optional<std::string> mime =
        readCString(lp.linphone_payload_type_get_mime_type(payload));
    const bool enable = mime && wanted.count(asciiUpper(*mime)) > 0;
    (void)lp.linphone_payload_type_enable(payload, enable ? TRUE : FALSE);
  }
}

void LinphoneSipEngine::supersedeWait(AccountEntry& entry, const std::string& reason) {
  if (!entry.pendingWait) return;
  entry.pendingWait->supersede(reason);
  supersededWaits_.push_back(std::move(entry.pendingWait));
  entry.pendingWait.reset();
}

void LinphoneSipEngine::forgetSupersededWait(const RegistrationWait* wait) {
  std::erase_if(supersededWaits_, [wait](const auto& w) { return w.get() == wait; });
}

std::string LinphoneSipEngine::lineParamValue(std::string_view accountId) {
  std::string out;
  out.reserve(accountId.size());
  std::size_t i = 0;
  while (i < accountId.size()) {
    const auto lead = static_cast<unsigned char>(accountId[i]);
    if (lead < 0x80) {
      out += isLineParamChar(lead) ? static_cast<char>(lead) : '_';
      ++i;
      continue;
    }
    // One "_" per UTF-16 code unit: two for a character outside the BMP (a
    // four-byte sequence), one for any other character or stray byte.
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (i + length > accountId.size() || !isValidUtf8(accountId.substr(i, length))) length = 1;
    out += length == 4 ? "__" : "_";
    i += length;
  }
  return out;
}

}  // namespace tavrin
