#include "src/features/autoanswer/domain/auto_answer.h"

#include "platform/async/clock.h"

namespace tavrin {

namespace {

// The value under key when it is there and not null; none when it is missing.
const VelkiraJson* field(const VelkiraJson& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return nullptr;
  return &*it;
}

[[noreturn]] void wrongType(const char* record, const char* key) {
  throw AutoAnswerFormatError(std::string(record) + ": \"" + key + "\" has the wrong type");
}

std::string requiredString(const VelkiraJson& json, const char* record, const char* key) {
  const VelkiraJson* v = field(json, key);
  if (!v) throw AutoAnswerFormatError(std::string(record) + ": \"" + key + "\" is missing");
  if (!v->is_string()) wrongType(record, key);
  return v->get<std::string>();
}

void requireObject(const VelkiraJson& json, const char* record) {
  if (!json.is_object()) throw AutoAnswerFormatError(std::string(record) + " is not an object");
}

}  // namespace

// ---- AfterMessage ----

const char* nameOf(AfterMessage after) {
  switch (after) {
    case AfterMessage::hangUp:
      return "hangUp";
    case AfterMessage::keepOpen:
      return "keepOpen";
    case AfterMessage::record:
      return "record";
  }
  return "hangUp";
}

const char* labelOf(AfterMessage after) {
  switch (after) {
    case AfterMessage::hangUp:
      return "Cortar";
    case AfterMessage::keepOpen:
      return "Dejar la llamada abierta";
    case AfterMessage::record:
      return "Grabar el mensaje de quien llama";
  }
  return "";
}

const char* detailOf(AfterMessage after) {
  switch (after) {
    case AfterMessage::hangUp:
      return "";
    case AfterMessage::keepOpen:
      return "Queda en el panel de llamadas para tomarla";
    case AfterMessage::record:
      return "Se escucha desde la llamada, en el historial";
  }
  return "";
}

std::optional<AfterMessage> afterMessageNamed(std::string_view name) {
  for (AfterMessage after : kAfterMessages) {
    if (name == nameOf(after)) return after;
  }
  return std::nullopt;
}

// ---- AutoAnswerConfig ----

AutoAnswerConfig AutoAnswerConfig::copyWith(const Changes& changes) const {
  AutoAnswerConfig next = *this;
  if (changes.enabled) next.enabled = *changes.enabled;
  if (changes.delaySeconds) next.delaySeconds = *changes.delaySeconds;
  if (changes.after) next.after = *changes.after;
  if (changes.maxRecordSeconds) next.maxRecordSeconds = *changes.maxRecordSeconds;
  if (changes.useGeneral) {
    next.greetingId.reset();
  } else if (changes.greetingId) {
    next.greetingId = changes.greetingId;
  }
  return next;
}

VelkiraJson AutoAnswerConfig::toJson() const {
  VelkiraJson json = VelkiraJson::object();
  json["enabled"] = enabled;
  json["delaySeconds"] = delaySeconds;
  json["after"] = nameOf(after);
  json["maxRecordSeconds"] = maxRecordSeconds;
  if (greetingId) json["greetingId"] = *greetingId;
  return json;
}

AutoAnswerConfig AutoAnswerConfig::fromJson(const VelkiraJson& json) {
  constexpr const char* kRecord = "AutoAnswerConfig";
  requireObject(json, kRecord);
  AutoAnswerConfig config;
  if (const VelkiraJson* v = field(json, "enabled")) {
    if (!v->is_boolean()) wrongType(kRecord, "enabled");
    config.enabled = v->get<bool>();
  }
  for (auto [key, target] : {std::pair{"delaySeconds", &config.delaySeconds},
                             std::pair{"maxRecordSeconds", &config.maxRecordSeconds}}) {
    if (const VelkiraJson* v = field(json, key)) {
      if (!v->is_number_integer()) wrongType(kRecord, key);
      *target = v->get<int>();
    }
  }
  if (const VelkiraJson* v = field(json, "after"); v && v->is_string()) {
    config.after = afterMessageNamed(v->get<std::string>()).value_or(AfterMessage::hangUp);
  }
  if (const VelkiraJson* v = field(json, "greetingId")) {
    if (!v->is_string()) wrongType(kRecord, "greetingId");
    config.greetingId = v->get<std::string>();
  }
  return config;
}

// ---- Greeting ----

std::string Greeting::newId() {
  return "gr-" + std::to_string(platform::nowMicrosSinceEpoch());
}

Greeting Greeting::copyWith(const Changes& changes) const {
  Greeting next = *this;
  if (changes.name) next.name = *changes.name;
  if (changes.path) next.path = *changes.path;
  if (changes.duration) next.duration = *changes.duration;
  return next;
}

VelkiraJson Greeting::toJson() const {
  VelkiraJson json = VelkiraJson::object();
  json["id"] = id;
  json["name"] = name;
  json["path"] = path;
  json["durationMs"] = duration.count() / 1000;
  return json;
}

Greeting Greeting::fromJson(const VelkiraJson& json) {
  constexpr const char* kRecord = "Greeting";
  requireObject(json, kRecord);
  Greeting greeting;
  greeting.id = requiredString(json, kRecord, "id");
  greeting.name = requiredString(json, kRecord, "name");
  greeting.path = requiredString(json, kRecord, "path");
  if (const VelkiraJson* v = field(json, "durationMs")) {
    if (!v->is_number_integer()) wrongType(kRecord, "durationMs");
    greeting.duration = std::chrono::milliseconds(v->get<std::int64_t>());
  }
  return greeting;
}

// ---- GreetingLibrary ----

std::optional<Greeting> GreetingLibrary::byId(const std::optional<std::string>& id) const {
  if (!id) return std::nullopt;
  for (const Greeting& greeting : greetings) {
    if (greeting.id == *id) return greeting;
  }
  return std::nullopt;
}

std::optional<Greeting> GreetingLibrary::forConfig(const AutoAnswerConfig& config) const {
  if (auto own = byId(config.greetingId)) return own;
  return general();
}

VelkiraJson GreetingLibrary::toJson() const {
  VelkiraJson list = VelkiraJson::array();
  for (const Greeting& greeting : greetings) list.push_back(greeting.toJson());
  VelkiraJson json = VelkiraJson::object();
  json["greetings"] = std::move(list);
  if (generalId) json["generalId"] = *generalId;
  return json;
}

GreetingLibrary GreetingLibrary::fromJson(const VelkiraJson& json) {
  requireObject(json, "GreetingLibrary");
  GreetingLibrary library;
  if (const VelkiraJson* list = field(json, "greetings"); list && list->is_array()) {
    for (const VelkiraJson& element : *list) {
      if (element.is_object()) library.greetings.push_back(Greeting::fromJson(element));
    }
  }
  if (const VelkiraJson* general = field(json, "generalId"); general && general->is_string()) {
    std::optional<std::string> id = general->get<std::string>();
    if (library.byId(id)) library.generalId = std::move(id);
  }
  return library;
}

}  // namespace tavrin
