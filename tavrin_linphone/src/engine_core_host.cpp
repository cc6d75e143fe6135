#include "tavrin_linphone/src/engine_core_host.h"

#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/debug.h"
#include "tavrin_linphone/src/c_string.h"
#include "tavrin_linphone/src/library_loader.h"
#include "tavrin_linphone/src/line_param.h"
#include "tavrin_linphone/src/scratch_strings.h"
#include "tavrin_linphone/src/sound_server.h"
#include "tavrin_sip/src/sip_exception.h"

namespace tavrin {

namespace {

constexpr const char* kUserAgentName = "TavrinConnect";
constexpr int kIterationMs = 20;
// Iterations in one tick while datagrams keep waiting.
constexpr int kMostIterationsPerTick = 16;
// Ticks between two rounds over the accepted connections (one a second).
constexpr int kTicksPerConnectionRound = 1000 / kIterationMs;
constexpr std::size_t kLogFileMaxBytes = 10485760;
// The library's message, warning, error and fatal levels: no debug or trace output.
constexpr unsigned int kLogLevelMask = 60;

constexpr const char* kDisposedMessage = "El motor SIP ya se cerró";

// Which host a core's callbacks belong to. The library's C callbacks carry
// only the core; every host enters its core here when it creates it and leaves
// when it releases it. UI thread only.
std::unordered_map<const LinphoneCore*, EngineCoreHost*>& hostsByCore() {
  static std::unordered_map<const LinphoneCore*, EngineCoreHost*> hosts;
  return hosts;
}

// bctoolbox starts with a handler of its own that prints every line of every
// library on the standard output (errors on the standard error), next to the
// file the engine gives the library: the terminal and the desktop's journal
// would get the whole SIP traffic, digests included. That handler is the one
// that renders through bctbx_logv_out. Out of the list it stays out: a new
// core sets its rendering back but does not add it again.
void removeConsoleLogHandler(const LinphoneBindings& lp) {
  std::vector<bctbx_log_handler_t*> console;
  for (const bctbx_list_t* node = lp.bctbx_get_log_handlers(); node; node = node->next) {
    auto* handler = static_cast<bctbx_log_handler_t*>(node->data);
    if (lp.bctbx_log_handler_get_user_data(handler) == reinterpret_cast<void*>(lp.bctbx_logv_out)) {
      console.push_back(handler);
    }
  }
  for (bctbx_log_handler_t* handler : console) lp.bctbx_remove_log_handler(handler);
}

// Mediastreamer loads every plug-in of the directory the factory names, and
// without one, of its own installed directory: on Debian 12 its Qt/OpenGL
// video output, which maps Qt 5 (Core, Gui, Network, Qml, Quick) into the
// process, some 8 MiB, for a program that places no video. The calls are
// audio alone, with the codecs mediastreamer has built in (G.711, Opus, Speex,
// GSM, G.722, G.729 among them): the engine names a directory of its own in
// its data directory, which it makes and puts nothing in: no plug-in loads.
std::string mediaPluginsDirectoryIn(const std::string& dataDirectory) {
  return dataDirectory + "/msplugins";
}

// A folder of the user's alone (mode 0700 whatever the process's umask) with
// nothing in it, made afresh at every start: whatever stood there before (a
// file, a link, which is removed and never followed, a folder and anything
// put into it) goes first, and the result is checked, since the library loads
// every plug-in it finds there. SipException when it cannot be made so.
void makeEmptyPrivateFolder(const std::string& path) {
  namespace fs = std::filesystem;
  const SipException failed("No se pudo preparar la carpeta de complementos del motor: " + path);
  std::error_code error;
  fs::remove_all(path, error);
  if (error || ::mkdir(path.c_str(), S_IRWXU) != 0 || ::chmod(path.c_str(), S_IRWXU) != 0) {
    throw failed;
  }
  struct stat made {};
  if (::lstat(path.c_str(), &made) != 0 || !S_ISDIR(made.st_mode) || made.st_uid != ::geteuid() ||
      (made.st_mode & 07777) != S_IRWXU || !fs::is_empty(path, error) || error) {
    throw failed;
  }
}

// liblinphone 5.1 appends its file names straight onto the directories it is
// given: without the trailing "/" its database would be written beside the
// folder ("linphonelinphone.db") instead of inside it.
std::string asDirectory(const std::string& path) {
  return path.ends_with('/') ? path : path + "/";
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

EngineCoreHost::EngineCoreHost(std::string dataDirectory, std::string logDirectory, Events events,
                               int incomingTimeoutSeconds)
    : dataDirectory_(std::move(dataDirectory)),
      logDirectory_(std::move(logDirectory)),
      events_(std::move(events)),
      incomingTimeoutSeconds_(incomingTimeoutSeconds) {
  // Requests come only from the lines' PBXs; responses to what the library
  // sent come from wherever it sent it, and pass.
  auto fromPbx = [this](const sockaddr_storage& from) { return pbxAddresses_.trusts(from); };
  datagramGuard_.takeRequestsFrom(fromPbx);
  connectionGuard_.takeConnectionsFrom(fromPbx);
  datagramGuard_.filterInKernel({});
  connectionGuard_.filterInKernel({});
  pbxAddresses_.onChange([this] {
    datagramGuard_.filterInKernel(pbxAddresses_.allIPv4());
    connectionGuard_.filterInKernel(pbxAddresses_.allIPv4());
  });
}

EngineCoreHost::~EngineCoreHost() {
  try {
    release({});
  } catch (...) {
    platform::reportUnhandledError(std::current_exception());
  }
}

// ---------------------------------------------------------------- creation

const LinphoneBindings& EngineCoreHost::ensureCore() {
  if (closed_) throw SipException(kDisposedMessage);
  if (lp_) return *lp_;
  try {
    const LinphoneBindings& lp = createCore();
    startError_.reset();
    return lp;
  } catch (const SipException& e) {
    startError_ = e.message();
    throw;
  } catch (const std::exception& e) {
    startError_ = e.what();
    throw;
  }
}

const LinphoneBindings& EngineCoreHost::createCore() {
  auto lp = std::make_unique<LinphoneBindings>(loadLinphone(), loadBctoolbox());
  prepareDirectories();
  configureLogging(*lp);
  LinphoneFactory* factory = lp->linphone_factory_get();
  configureFactory(*lp, factory);

  // Followed from now on, so that its devices are known by the time the core
  // lists them (sound_server.h).
  SoundServer::get();
  // mediastreamer2 detects its sound cards while the core is made, its
  // PulseAudio ones too, and that detection waits, with no bound, for the
  // server to answer; its cards could not follow a server that restarts
  // anyway (server_sound_filters.h). No card is detected until the engine's
  // own take the place of those (EngineAudioRouting::coreStarted ends the wait).
  lp->ms_snd_card_manager_bypass_soundcard_detection(TRUE);
  LinphoneCore* core = lp->linphone_factory_create_core_3(factory, nullptr, nullptr, nullptr);
  if (!core) {
    lp->ms_snd_card_manager_bypass_soundcard_detection(FALSE);
    throw SipException("liblinphone no pudo crear el core");
  }

  hostsByCore()[core] = this;
  LinphoneCoreCbs* cbs = lp->linphone_factory_create_core_cbs(factory);
  try {
    lp->linphone_core_cbs_set_call_state_changed(cbs, &EngineCoreHost::callStateTrampoline);
    lp->linphone_core_cbs_set_call_created(cbs, &EngineCoreHost::callCreatedTrampoline);
    lp->linphone_core_cbs_set_account_registration_state_changed(
        cbs, &EngineCoreHost::registrationTrampoline);
    lp->linphone_core_add_callbacks(core, cbs);
    configureCore(*lp, factory, core);
    if (lp->linphone_core_start(core) != 0) throw SipException("liblinphone no pudo arrancar");
  } catch (...) {
    lp->linphone_core_remove_callbacks(core, cbs);
    lp->linphone_core_cbs_unref(cbs);
    lp->linphone_core_unref(core);
    hostsByCore().erase(core);
    enabledTransports_.clear();
    lp->ms_snd_card_manager_bypass_soundcard_detection(FALSE);
    throw;
  }

  lp_ = std::move(lp);
  factory_ = factory;
  core_ = core;
  coreCbs_ = cbs;
  guardPorts();
  iterationTimer_ = platform::Timer::periodic(kIterationMs, [this] {
    iterate();
    watchSipSocket();
    // A stranger's connection accepted in the moment after a look carries
    // nothing to the library (the kernel drops its data); it is dissolved at
    // the next round.
    if (++ticksSinceConnectionRound_ >= kTicksPerConnectionRound && core_) {
      ticksSinceConnectionRound_ = 0;
      connectionGuard_.refuseStrangers();
    }
  });
  watchSipSocket();
  if (events_.started) events_.started();
  lp_->ms_snd_card_manager_bypass_soundcard_detection(FALSE);
  return *lp_;
}

void EngineCoreHost::prepareDirectories() const {
  std::filesystem::create_directories(dataDirectory_);
  makeEmptyPrivateFolder(mediaPluginsDirectoryIn(dataDirectory_));
  std::filesystem::create_directories(logDirectory_);
}

void EngineCoreHost::configureLogging(const LinphoneBindings& lp) const {
  ScratchStrings text;
  LinphoneLoggingService* logging = lp.linphone_logging_service_get();
  lp.linphone_logging_service_set_log_level_mask(logging, kLogLevelMask);
  lp.linphone_logging_service_set_log_file(logging, text(logDirectory_), "linphone.log",
                                           kLogFileMaxBytes);
  removeConsoleLogHandler(lp);
}

void EngineCoreHost::configureFactory(const LinphoneBindings& lp, LinphoneFactory* factory) const {
  ScratchStrings text;
  lp.linphone_factory_set_data_dir(factory, text(asDirectory(dataDirectory_)));
  lp.linphone_factory_set_config_dir(factory, text(asDirectory(dataDirectory_)));
  lp.linphone_factory_set_top_resources_dir(factory, text(linphoneResourcesDir()));
  lp.linphone_factory_set_msplugins_dir(factory, text(mediaPluginsDirectoryIn(dataDirectory_)));
}

void EngineCoreHost::configureCore(const LinphoneBindings& lp, LinphoneFactory* factory,
                                   LinphoneCore* core) {
  lp.linphone_core_enable_auto_iterate(core, FALSE);
  lp.linphone_core_enable_video_capture(core, FALSE);
  lp.linphone_core_enable_video_display(core, FALSE);
  applyAudioSettingsTo(lp, core, callAudioSettings_);
  lp.linphone_core_enable_ipv6(core, FALSE);
  lp.linphone_core_set_use_rfc2833_for_dtmf(core, TRUE);
  lp.linphone_core_set_audio_port_range(core, 10000, 20000);
  lp.linphone_core_set_inc_timeout(core, incomingTimeoutSeconds_);
  // Shared media resources, so that several calls can hold media at once.
  lp.linphone_core_set_media_resource_mode(core, LinphoneSharedMediaResources);
  lp.linphone_config_set_int(lp.linphone_core_get_config(core), "sip", "reject_duplicated_calls",
                             0);
  // No instance id ("+sip.instance") on any Contact. The core has no
  // configuration file, so the library would draw a new one at every start:
  // it names no lasting instance to a registrar, and a dialog's Contact is the
  // line's own URI alone. "0" is the library's value for none.
  lp.linphone_config_set_string(lp.linphone_core_get_config(core), "misc", "uuid", "0");
  lp.linphone_core_set_user_agent(core, kUserAgentName, lp.linphone_core_get_version());

  enabledTransports_ = {SipTransport::udp};
  applyTransports(lp, factory, core, enabledTransports_);
}

// ---------------------------------------------------------------- running

void EngineCoreHost::iterate() {
  // The library reads at most one datagram per socket per iteration: a burst
  // (the challenges and answers to fifty REGISTERs at start) would take one
  // 20 ms tick per message. While one still waits, iterate again, a bounded
  // number of times, so that the UI thread is never held for long.
  for (int i = 0; i < kMostIterationsPerTick; ++i) {
    // The library must never read a datagram that is no whole message; while
    // a flood of them outlasts the guard's look, this tick waits for the next.
    if (!core_ || !datagramGuard_.clearHead()) return;
    // A connection accepted in this iteration is first read in a later one:
    // a stranger's is shut down in between.
    const bool connecting = connectionGuard_.connectionWaiting();
    const bool asInvitedLine = speakAsInvitedLine();
    lp_->linphone_core_iterate(core_);
    if (asInvitedLine && core_) restoreDefaultAccount();
    if (connecting && core_) connectionGuard_.refuseStrangers();
    if (!datagramGuard_.datagramWaiting()) return;
  }
}

bool EngineCoreHost::speakAsInvitedLine() {
  // liblinphone 5.1 ties a new incoming call to the default account whenever
  // that account's domain is the called one, whichever line the call names,
  // and the call's answers then carry that account's Contact: a call answered
  // on another line of the same central would speak as the default line, and
  // the dialog's next requests would reach that line. The call is tied while
  // the library reads its INVITE, so for that one iteration the line the
  // INVITE names is the default.
  if (!events_.accountNamed || !events_.defaultAccount) return false;
  const std::string lineParam = invitedLineParam(datagramGuard_.head());
  if (lineParam.empty()) return false;
  LinphoneAccount* named = events_.accountNamed(lineParam);
  if (!named || named == events_.defaultAccount()) return false;
  lp_->linphone_core_set_default_account(core_, named);
  return true;
}

void EngineCoreHost::restoreDefaultAccount() {
  // Asked again: the iteration may have removed lines.
  if (LinphoneAccount* account = events_.defaultAccount()) {
    lp_->linphone_core_set_default_account(core_, account);
  }
}

void EngineCoreHost::iterateSoon() {
  if (!core_ || soonIteration_.active()) return;
  soonIteration_ = platform::Timer::once(0, [this] { iterate(); });
}

void EngineCoreHost::watchSipSocket() {
  const int fd = core_ ? datagramGuard_.socket() : -1;
  if (sipReadable_.active() && sipReadable_.fd() == fd) return;
  sipReadable_.cancel();
  sipReadable_ = platform::ReadableWatch::start(fd, [this] { sipSocketReadable(); });
}

void EngineCoreHost::sipSocketReadable() {
  // A datagram read as it lands, not up to a tick later: an INVITE is
  // answered, and a challenge followed, as soon as the library can.
  iterate();
  // Still one waiting after the bounded iterations (a burst, or an unfit one
  // the guard could not clear): the watch would fire again at once and hold
  // the UI thread, so it rests until the next tick.
  if (datagramGuard_.datagramWaiting()) sipReadable_.cancel();
}

void EngineCoreHost::ensureTransport(SipTransport transport) {
  if (!enabledTransports_.insert(transport).second) return;
  applyTransports(*lp_, factory_, core_, enabledTransports_);
  guardPorts();
  watchSipSocket();
}

void EngineCoreHost::guardPorts() {
  LinphoneTransports* used = lp_->linphone_core_get_transports_used(core_);
  datagramGuard_.watchPort(lp_->linphone_transports_get_udp_port(used));
  connectionGuard_.watchPorts(
      {lp_->linphone_transports_get_tcp_port(used), lp_->linphone_transports_get_tls_port(used)});
  lp_->linphone_transports_unref(used);
}

void EngineCoreHost::setAudioSettings(CallAudioSettings settings) {
  callAudioSettings_ = settings;
  if (core_) applyAudioSettingsTo(*lp_, core_, callAudioSettings_);
}

LinphoneAddress* EngineCoreHost::createAddress(const std::string& uri) const {
  ScratchStrings text;
  LinphoneAddress* result = lp_->linphone_factory_create_address(factory_, text(uri));
  if (!result) throw SipException("Dirección SIP inválida: " + uri);
  return result;
}

std::optional<std::string> EngineCoreHost::errorInfoText(const LinphoneErrorInfo* info) const {
  if (!info) return std::nullopt;
  const int code = lp_->linphone_error_info_get_protocol_code(info);
  if (code == 0) return std::nullopt;
  const std::string phrase = readCString(lp_->linphone_error_info_get_phrase(info)).value_or("");
  return phrase.empty() ? std::to_string(code) : std::to_string(code) + " " + phrase;
}

// ---------------------------------------------------------------- release

void EngineCoreHost::release(const std::function<void()>& releaseHeld) {
  iterationTimer_.cancel();
  soonIteration_.cancel();
  sipReadable_.cancel();
  if (!core_) return;
  const LinphoneBindings& lp = *lp_;
  lp.linphone_core_remove_callbacks(core_, coreCbs_);
  lp.linphone_core_cbs_unref(coreCbs_);
  coreCbs_ = nullptr;
  lp.linphone_core_stop(core_);

  if (releaseHeld) releaseHeld();

  lp.linphone_core_unref(core_);
  hostsByCore().erase(core_);
  core_ = nullptr;
}

// ---------------------------------------------------------------- callbacks

EngineCoreHost* EngineCoreHost::hostFor(LinphoneCore* core) {
  auto it = hostsByCore().find(core);
  return it == hostsByCore().end() ? nullptr : it->second;
}

void EngineCoreHost::registrationTrampoline(LinphoneCore* core, LinphoneAccount* account,
                                            LinphoneRegistrationState state, const char* message) {
  try {
    EngineCoreHost* host = hostFor(core);
    if (host && host->events_.registrationChanged) {
      host->events_.registrationChanged(account, static_cast<int>(state), message);
    }
  } catch (...) {
    platform::reportUnhandledError(std::current_exception());
  }
}

void EngineCoreHost::callStateTrampoline(LinphoneCore* core, LinphoneCall* call,
                                         LinphoneCallState state, const char* message) {
  try {
    EngineCoreHost* host = hostFor(core);
    if (host && host->events_.callStateChanged) {
      host->events_.callStateChanged(call, static_cast<int>(state), message);
    }
  } catch (...) {
    platform::reportUnhandledError(std::current_exception());
  }
}

void EngineCoreHost::callCreatedTrampoline(LinphoneCore* core, LinphoneCall* call) {
  try {
    EngineCoreHost* host = hostFor(core);
    if (host && host->events_.callCreated) host->events_.callCreated(call);
  } catch (...) {
    platform::reportUnhandledError(std::current_exception());
  }
}

}  // namespace tavrin
