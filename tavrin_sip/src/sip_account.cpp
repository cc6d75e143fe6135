#include "tavrin_sip/src/sip_account.h"

#include <limits>
#include <utility>

#include "tavrin_sip/src/sip_text.h"

namespace tavrin {

const char* nameOf(SipTransport transport) {
  switch (transport) {
    case SipTransport::udp:
      return "udp";
    case SipTransport::tcp:
      return "tcp";
    case SipTransport::tls:
      return "tls";
    case SipTransport::wss:
      return "wss";
  }
  return "udp";
}

std::string toString(SipTransport transport) {
  return std::string("SipTransport.") + nameOf(transport);
}

std::optional<SipTransport> sipTransportByName(std::string_view name) {
  for (SipTransport t : kSipTransports) {
    if (name == nameOf(t)) return t;
  }
  return std::nullopt;
}

std::string SipAccount::title() const {
  if (label) {
    const std::string_view trimmed = sip_text::trimBlanks(*label);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return username + "@" + domain;
}

std::string SipAccount::aor() const {
  return "sip:" + username + "@" + domain;
}

std::string SipAccount::targetUri(std::string_view target) const {
  const std::string_view t = sip_text::trimBlanks(target);
  if (t.starts_with("sip:") || t.starts_with("sips:")) return std::string(t);
  if (t.find('@') != std::string_view::npos) return "sip:" + std::string(t);
  return "sip:" + std::string(t) + "@" + domain;
}

SipAccount SipAccount::copyWith(std::vector<std::string> newTags) const {
  SipAccount copy = *this;
  copy.tags = std::move(newTags);
  return copy;
}

std::string SipAccount::toString() const {
  return "SipAccount(" + id + ", " + aor() + ", " + nameOf(transport) + ")";
}

nlohmann::ordered_json SipAccount::toJson() const {
  auto optional = [](const std::optional<std::string>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
  };
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["id"] = id;
  j["label"] = optional(label);
  j["tags"] = tags;
  j["domain"] = domain;
  j["port"] = port;
  j["transport"] = nameOf(transport);
  j["username"] = username;
  j["authUsername"] = optional(authUsername);
  j["displayName"] = optional(displayName);
  j["wsUrl"] = optional(wsUrl);
  j["codecs"] = codecs;
  return j;
}

namespace {

template <typename Json>
[[noreturn]] void typeError(const Json& json, const std::string& what) {
  throw nlohmann::json::type_error::create(302, "SipAccount: " + what, &json);
}

template <typename Json>
const Json* member(const Json& json, const char* key) {
  auto it = json.find(key);
  return it == json.end() ? nullptr : &*it;
}

template <typename Json>
std::string requiredText(const Json& json, const char* key) {
  const Json* v = member(json, key);
  if (!v || !v->is_string()) typeError(json, std::string("\"") + key + "\" must be a string");
  return v->template get<std::string>();
}

template <typename Json>
std::optional<std::string> optionalText(const Json& json, const char* key) {
  const Json* v = member(json, key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) typeError(json, std::string("\"") + key + "\" must be a string or null");
  return v->template get<std::string>();
}

template <typename Json>
SipAccount readAccount(const Json& json) {
  if (!json.is_object()) typeError(json, "the account must be a JSON object");
  SipAccount a;
  a.id = optionalText(json, "id").value_or("default");
  a.label = optionalText(json, "label");

  if (const Json* tags = member(json, "tags"); tags && !tags->is_null()) {
    if (!tags->is_array()) typeError(json, "\"tags\" must be a list or null");
    for (const auto& t : *tags) {
      if (t.is_string()) a.tags.push_back(t.template get<std::string>());  // others dropped
    }
  }

  a.domain = requiredText(json, "domain");

  if (const Json* port = member(json, "port"); port && !port->is_null()) {
    if (!port->is_number_integer()) typeError(json, "\"port\" must be an integer or null");
    constexpr auto kMax = std::numeric_limits<int>::max();
    constexpr auto kMin = std::numeric_limits<int>::min();
    if (port->is_number_unsigned()) {
      const auto value = port->template get<unsigned long long>();
      if (value > static_cast<unsigned long long>(kMax))
        typeError(json, "\"port\" is out of range");
      a.port = static_cast<int>(value);
    } else {
      const auto value = port->template get<long long>();
      if (value < kMin || value > kMax) typeError(json, "\"port\" is out of range");
      a.port = static_cast<int>(value);
    }
  }

  if (const Json* t = member(json, "transport"); t && t->is_string()) {
    a.transport = sipTransportByName(t->template get<std::string>()).value_or(SipTransport::udp);
  }

  a.username = requiredText(json, "username");
  a.authUsername = optionalText(json, "authUsername");
  a.displayName = optionalText(json, "displayName");
  a.wsUrl = optionalText(json, "wsUrl");

  if (const Json* codecs = member(json, "codecs"); codecs && !codecs->is_null()) {
    if (!codecs->is_array()) typeError(json, "\"codecs\" must be a list or null");
    a.codecs.clear();
    for (const auto& c : *codecs) {
      // A codec that is not text would break every later use of the line
      // (registration, export), so the read fails here instead.
      if (!c.is_string()) typeError(json, "\"codecs\" must hold only strings");
      a.codecs.push_back(c.template get<std::string>());
    }
  }
  return a;
}

}  // namespace

SipAccount SipAccount::fromJson(const nlohmann::json& json) {
  return readAccount(json);
}
SipAccount SipAccount::fromJson(const nlohmann::ordered_json& json) {
  return readAccount(json);
}

}  // namespace tavrin
