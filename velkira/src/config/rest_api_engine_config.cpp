/*
 * Reads and writes REST engine settings, taking the fallback's value where the document gives
 * none. The time-out may come in two units but is held and written in milliseconds.
 */
#include "velkira/src/config/rest_api_engine_config.h"

using namespace velkira_config;

namespace {

// Turns the type error of asInteger into false: 20 and 20.0 pass, 2.5 and "20" do not.
bool isWholeNumber(const VelkiraJson& v) {
  if (v.is_number_integer()) return true;
  try {
    asInteger(v, "");
    return true;
  } catch (const VelkiraConfigError&) {
    return false;
  }
}

}  // namespace

RestApiEngineConfig RestApiEngineConfig::fromJson(const VelkiraJson& json,
                                                  const RestApiEngineConfig& fallback) {
  RestApiEngineConfig c;
  c.baseUrl = readString(json, {"baseUrl"}, fallback.baseUrl);
  c.authToken = readString(json, {"authToken"}, fallback.authToken);

  c.headers = fallback.headers;
  // An object replaces the fallback's headers entirely, so {} clears them; a missing key, null or
  // another type keeps them.
  if (const auto* headers = valueOf(json, "headers"); headers && headers->is_object()) {
    c.headers.clear();
    for (const auto& [name, value] : headers->items()) {
      c.headers.emplace_back(name, asString(value, "headers." + name));
    }
  }

  // timeoutMs wins when both keys hold a value, and a wrong type there raises an error.
  if (auto ms = firstValue(json, {"timeoutMs"})) {
    c.timeout = std::chrono::milliseconds(asInteger(*ms.value, ms.key));
  } else if (auto s = firstValue(json, {"timeoutSeconds"}); s && isWholeNumber(*s.value)) {
    c.timeout = std::chrono::milliseconds(asInteger(*s.value, s.key) * 1000);
  } else {
    c.timeout = fallback.timeout;
  }
  return c;
}

VelkiraJson RestApiEngineConfig::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  j["baseUrl"] = baseUrl;
  j["authToken"] = authToken;
  // Starts as an object because a default value is null, which fromJson would take as no headers
  // given.
  VelkiraJson h = VelkiraJson::object();
  for (const auto& [name, value] : headers) h[name] = value;
  j["headers"] = std::move(h);
  j["timeoutMs"] = static_cast<int64_t>(timeout.count());
  return j;
}

std::string RestApiEngineConfig::toString() const {
  return "RestApiEngineConfig(baseUrl: " + baseUrl +
         ", authToken: ******, timeoutMs: " + std::to_string(timeout.count()) + ")";
}
