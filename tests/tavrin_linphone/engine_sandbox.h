#pragma once
// What the real-engine tests share: a private home for each engine (data and
// log directories under a fresh temporary directory, HOME and the XDG
// directories pointed there, so liblinphone never touches the real home), the
// bundle's liblinphone, lines on 127.0.0.1, a recorder of registration events
// and the REGISTER requests a sipp peer received.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <dlfcn.h>

#include "platform/async/subscription.h"
#include "tests/support/test_paths.h"
#include "tavrin_linphone/src/c_string.h"
#include "tavrin_linphone/src/library_loader.h"
#include "tavrin_linphone/src/linphone_api.h"
#include "tavrin_linphone/src/linphone_sip_engine.h"
#include "tests/support/peer_process.h"
#include "tests/support/run_loop.h"
#include "tests/tavrin_linphone/scoped_env.h"

namespace engine_test {

class EngineSandbox {
 public:
  EngineSandbox()
      : home_("HOME", root_.path()),
        dataHome_("XDG_DATA_HOME", root_.path() + "/.local/share"),
        stateHome_("XDG_STATE_HOME", root_.path() + "/.local/state"),
        configHome_("XDG_CONFIG_HOME", root_.path() + "/.config"),
        frameworks_(tavrin::kLinphoneEnvVar, testing_support::bundleDir() + "/lib") {}

  const std::string& root() const { return root_.path(); }
  // As the application names them: "linphone" inside its data directory, and
  // the session log directory.
  std::string dataDir() const { return root_.path() + "/.local/share/tavrin_connect/linphone"; }
  std::string logDir() const { return root_.path() + "/.local/state/tavrin_connect/logs"; }

  // The waits shortened so that no test sits out a silent registrar.
  static tavrin::LinphoneSipEngine::Options quickOptions() {
    return {.registrationTimeoutMs = 1500, .unregistrationTimeoutMs = 1500};
  }

  std::shared_ptr<tavrin::LinphoneSipEngine> engine(
      tavrin::LinphoneSipEngine::Options options = quickOptions()) const {
    return std::make_shared<tavrin::LinphoneSipEngine>(dataDir(), logDir(), options);
  }

 private:
  testing_support::TempDir root_;
  ScopedEnv home_;
  ScopedEnv dataHome_;
  ScopedEnv stateHome_;
  ScopedEnv configHome_;
  ScopedEnv frameworks_;
};

// A line whose registrar is a peer on 127.0.0.1.
inline tavrin::SipAccount line(std::string id, int port, std::string user = "alice",
                               tavrin::SipTransport transport = tavrin::SipTransport::udp) {
  tavrin::SipAccount account;
  account.id = std::move(id);
  account.domain = "127.0.0.1";
  account.port = port;
  account.transport = transport;
  account.username = std::move(user);
  return account;
}

// Every registration event of one engine, in order.
class RegistrationLog {
 public:
  explicit RegistrationLog(const tavrin::SipEngine& engine)
      : subscription_(engine.registrationChanges().listen(
            [this](const tavrin::AccountRegistration& e) { events.push_back(e); },
            [this] { ended = true; })) {}

  // The states of one line, as their text forms ("registering", "failed (…)").
  std::vector<std::string> statesOf(const std::string& accountId) const {
    std::vector<std::string> out;
    for (const auto& e : events) {
      if (e.accountId == accountId) out.push_back(e.state.toString());
    }
    return out;
  }

  std::vector<tavrin::AccountRegistration> events;
  bool ended = false;

 private:
  platform::Subscription subscription_;
};

// Reads the library's own view of an engine's core, through functions the
// engine itself never calls.
class LibraryProbe {
  // First: the entries below are looked up in it as they are initialised.
  tavrin::LibraryHandle library_ = tavrin::loadLinphone();

 public:
  template <typename F>
  F fn(const char* name) const {
    void* address = dlsym(library_, name);
    if (!address) throw std::runtime_error(std::string("liblinphone lacks ") + name);
    return reinterpret_cast<F>(address);
  }
#define TAVRIN_PROBE(name) decltype(&::name) name = fn<decltype(&::name)>(#name);
  TAVRIN_PROBE(linphone_core_get_version)
  TAVRIN_PROBE(linphone_core_get_audio_jittcomp)
  TAVRIN_PROBE(linphone_core_echo_cancellation_enabled)
  TAVRIN_PROBE(linphone_core_audio_adaptive_jittcomp_enabled)
  TAVRIN_PROBE(linphone_core_get_account_list)
  TAVRIN_PROBE(linphone_core_get_auth_info_list)
  TAVRIN_PROBE(linphone_core_get_default_account)
  TAVRIN_PROBE(linphone_account_get_params)
  TAVRIN_PROBE(linphone_account_params_get_idkey)
  TAVRIN_PROBE(linphone_auth_info_get_username)
  TAVRIN_PROBE(linphone_core_get_transports_used)
  TAVRIN_PROBE(linphone_transports_get_udp_port)
  TAVRIN_PROBE(linphone_transports_get_tcp_port)
  TAVRIN_PROBE(linphone_transports_get_tls_port)
  TAVRIN_PROBE(linphone_transports_unref)
  TAVRIN_PROBE(linphone_core_get_audio_payload_types)
  TAVRIN_PROBE(linphone_payload_type_get_mime_type)
  TAVRIN_PROBE(linphone_payload_type_enabled)
  TAVRIN_PROBE(linphone_payload_type_unref)
  TAVRIN_PROBE(bctbx_list_free_with_data)
#undef TAVRIN_PROBE

  std::string version() const {
    return linphone_core_get_version();
  }

  static std::size_t length(const bctbx_list_t* list) {
    std::size_t n = 0;
    for (; list; list = list->next) ++n;
    return n;
  }
  std::size_t accountCount(LinphoneCore* core) const {
    return length(linphone_core_get_account_list(core));
  }
  std::size_t authInfoCount(LinphoneCore* core) const {
    return length(linphone_core_get_auth_info_list(core));
  }
  // The engine tags every library account with its line id.
  std::string defaultAccountId(LinphoneCore* core) const {
    LinphoneAccount* account = linphone_core_get_default_account(core);
    if (!account) return "";
    const char* key = linphone_account_params_get_idkey(linphone_account_get_params(account));
    return key ? key : "";
  }
  struct Ports {
    int udp, tcp, tls;
  };
  Ports transportsUsed(LinphoneCore* core) const {
    LinphoneTransports* t = linphone_core_get_transports_used(core);
    Ports ports{linphone_transports_get_udp_port(t), linphone_transports_get_tcp_port(t),
                linphone_transports_get_tls_port(t)};
    linphone_transports_unref(t);
    return ports;
  }
  // The MIME types of the enabled audio payload types, upper case, in library order.
  std::vector<std::string> enabledCodecs(LinphoneCore* core) const {
    std::vector<std::string> out;
    bctbx_list_t* list = linphone_core_get_audio_payload_types(core);
    for (bctbx_list_t* node = list; node; node = node->next) {
      auto* payload = static_cast<LinphonePayloadType*>(node->data);
      if (!linphone_payload_type_enabled(payload)) continue;
      std::string mime =
          tavrin::readCString(linphone_payload_type_get_mime_type(payload)).value_or("");
      for (char& c : mime) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (std::find(out.begin(), out.end(), mime) == out.end()) out.push_back(mime);
    }
    bctbx_list_free_with_data(list,
                              reinterpret_cast<bctbx_list_free_func>(linphone_payload_type_unref));
    return out;
  }
};

// The SIP messages a sipp peer started with "-trace_msg" has received so far,
// each as its whole text.
inline std::vector<std::string> receivedMessages(const testing_support::Sipp& sipp) {
  std::vector<std::string> messages;
  for (const auto& file : std::filesystem::directory_iterator(sipp.workDir())) {
    if (!file.path().string().ends_with("_messages.log")) continue;
    std::ifstream in(file.path());
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    // sipp heads each message with "----…" and a line naming its direction.
    std::size_t at = 0;
    while ((at = text.find("message received", at)) != std::string::npos) {
      const std::size_t start = text.find('\n', at);
      const std::size_t end = text.find("\n-----", start);
      messages.push_back(
          text.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1));
      at = start;
    }
  }
  return messages;
}

// The received requests whose request line starts with the method.
inline std::vector<std::string> receivedRequests(const testing_support::Sipp& sipp,
                                                 const std::string& method) {
  std::vector<std::string> out;
  for (const std::string& m : receivedMessages(sipp)) {
    const std::size_t first = m.find_first_not_of("\r\n ");
    if (first != std::string::npos && m.compare(first, method.size() + 1, method + " ") == 0) {
      out.push_back(m.substr(first));
    }
  }
  return out;
}

// The value of the first header with that name (case-insensitive), or "".
inline std::string header(const std::string& message, const std::string& name) {
  const std::regex re("(^|\\n)" + name + "\\s*:\\s*([^\\r\\n]*)", std::regex::icase);
  std::smatch m;
  return std::regex_search(message, m, re) ? m[2].str() : "";
}

}  // namespace engine_test
