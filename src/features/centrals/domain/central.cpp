#include "src/features/centrals/domain/central.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "tavrin_sip/src/sip_text.h"

namespace tavrin {

namespace {

// Names and domains are often pasted: any Unicode blank around them counts.
std::string trimmed(const std::string& text) { return std::string(sip_text::trimBlanks(text)); }

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::optional<std::string> optionalText(const nlohmann::ordered_json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::string Central::title() const {
  if (name) {
    std::string t = trimmed(*name);
    if (!t.empty()) return t;
  }
  return domain;
}

std::string Central::address() const {
  std::string transportName = nameOf(transport);
  for (char& c : transportName) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return domain + ":" + std::to_string(port) + " · " + transportName;
}

SipAccount Central::applyTo(const SipAccount& account) const {
  SipAccount out = account;
  out.domain = domain;
  out.port = port;
  out.transport = transport;
  out.wsUrl = wsUrl;
  return out;
}

bool Central::sameConnection(const SipAccount& account) const {
  return lowered(trimmed(account.domain)) == lowered(trimmed(domain)) && account.port == port &&
         account.transport == transport;
}

nlohmann::ordered_json Central::toJson() const {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["id"] = id;
  if (name) out["name"] = *name;
  out["domain"] = domain;
  out["port"] = port;
  out["transport"] = nameOf(transport);
  if (wsUrl) out["wsUrl"] = *wsUrl;
  return out;
}

Central Central::fromJson(const nlohmann::ordered_json& json) {
  Central c;
  c.id = json.at("id").get<std::string>();
  c.name = optionalText(json, "name");
  c.domain = json.at("domain").get<std::string>();
  if (auto it = json.find("port"); it != json.end() && !it->is_null()) {
    if (!it->is_number_integer()) {
      throw nlohmann::json::type_error::create(302, "port must be an integer", &*it);
    }
    c.port = it->get<int>();
  }
  c.transport = SipTransport::udp;
  if (auto it = json.find("transport"); it != json.end() && !it->is_null()) {
    if (auto t = sipTransportByName(it->get<std::string>())) c.transport = *t;
  }
  c.wsUrl = optionalText(json, "wsUrl");
  return c;
}

Central Central::empty() {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  Central c;
  c.id = "pbx-" + std::to_string(micros);
  return c;
}

}  // namespace tavrin
