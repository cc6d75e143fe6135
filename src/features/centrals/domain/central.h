#pragma once
// Central: a PBX that SIP accounts register to. It owns its accounts'
// connection data (host, port, transport, gateway URL); saving an account or
// editing its central copies that data into the account.
//
// JSON form, keys in this order: "id", "name" (only when set), "domain",
// "port", "transport" (the enum name), "wsUrl" (only when set). The reader
// takes an absent or null port as 5060 and an absent or unknown transport as
// udp; a value of the wrong JSON type throws nlohmann::json::type_error.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tavrin_sip/src/sip_account.h"

namespace tavrin {

struct Central {
  std::string id{};
  std::optional<std::string> name{};
  std::string domain{};
  int port = 5060;
  SipTransport transport = SipTransport::udp;
  std::optional<std::string> wsUrl{};

  // The trimmed name when not empty, else the domain.
  std::string title() const;
  // "pbx1:5060 · UDP".
  std::string address() const;

  // The account with this central's domain, port, transport and gateway URL
  // (copied as is, so an account of a central without one loses its URL).
  SipAccount applyTo(const SipAccount& account) const;
  // Same trimmed, lower-case domain, same port and same transport.
  bool sameConnection(const SipAccount& account) const;

  nlohmann::ordered_json toJson() const;
  static Central fromJson(const nlohmann::ordered_json& json);

  // A new central with id "pbx-" and the current time in microseconds.
  static Central empty();

  bool operator==(const Central&) const = default;
};

}  // namespace tavrin
