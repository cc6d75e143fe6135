#pragma once
// SipAccount: one SIP line as the engine sees it. No password: that is an
// argument of SipEngine::registerAccount.
//
// Its JSON form is also the stored form of a line inside the account records
// and the backup files, so the keys, their order, the defaults and what the
// reader tolerates are a file format.
//
// There is deliberately no operator==: lines are compared by id.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavrin {

enum class SipTransport { udp, tcp, tls, wss };

inline constexpr std::array<SipTransport, 4> kSipTransports{SipTransport::udp, SipTransport::tcp,
                                                            SipTransport::tls, SipTransport::wss};

// "udp", "tcp", "tls", "wss": the value's name, as JSON stores it.
const char* nameOf(SipTransport transport);
// "SipTransport.udp".
std::string toString(SipTransport transport);
// Exact, case-sensitive look-up by name; nothing for any other text.
std::optional<SipTransport> sipTransportByName(std::string_view name);

struct SipAccount {
  std::string id{};
  std::optional<std::string> label{};
  std::vector<std::string> tags{};
  std::string domain{};
  int port = 5060;
  SipTransport transport = SipTransport::udp;
  std::string username{};
  std::optional<std::string> authUsername{};
  std::optional<std::string> displayName{};
  std::optional<std::string> wsUrl{};  // carried and stored only
  std::vector<std::string> codecs{"PCMU", "PCMA"};

  // The label without surrounding blanks when that is not empty, else user@domain.
  std::string title() const;
  // The address of record: "sip:" + username + "@" + domain, unescaped.
  std::string aor() const;
  // The URI to dial on this line: the trimmed target unchanged when it starts with
  // "sip:" or "sips:" (lower case only), with "sip:" in front when it holds an "@",
  // else "sip:" + target + "@" + domain.
  std::string targetUri(std::string_view target) const;
  // The same line with other tags.
  SipAccount copyWith(std::vector<std::string> newTags) const;
  // "SipAccount(<id>, <aor>, <transport name>)".
  std::string toString() const;

  // Every one of the eleven keys, in the stored order; absent values as null.
  nlohmann::ordered_json toJson() const;
  // The forgiving reader of the stored form. A value of the wrong JSON type
  // throws nlohmann::json::type_error (never a SipException); the caller decides
  // what becomes of the record.
  static SipAccount fromJson(const nlohmann::json& json);
  static SipAccount fromJson(const nlohmann::ordered_json& json);
};

}  // namespace tavrin
