#pragma once
// The answering machine's records: the configuration of one line
// (AutoAnswerConfig, with what it does after the greeting) and the greetings
// (Greeting) with their library (GreetingLibrary), which names the general
// greeting that every line uses unless it chose its own.
//
// JSON forms, keys in this order:
//   config    {"enabled", "delaySeconds", "after" (by name), "maxRecordSeconds",
//              "greetingId" (only when set)}
//   greeting  {"id", "name", "path", "durationMs"}
//   library   {"greetings": [...], "generalId" (only when set)}
// Reading is forgiving about what is missing (the defaults, an "after" that
// names nothing is hangUp) and strict about what is there: a value of the
// wrong type throws AutoAnswerFormatError, so the caller drops the whole load.
#include <array>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "velkira/src/config/config_json.h"

namespace tavrin {

// A stored answering-machine value has a field of the wrong type.
class AutoAnswerFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the answering machine does once the greeting has played.
enum class AfterMessage { hangUp, keepOpen, record };

inline constexpr std::array<AfterMessage, 3> kAfterMessages{
    AfterMessage::hangUp, AfterMessage::keepOpen, AfterMessage::record};

const char* nameOf(AfterMessage after);    // "keepOpen"
const char* labelOf(AfterMessage after);   // "Dejar la llamada abierta"
const char* detailOf(AfterMessage after);  // the second line under the label; "" for hangUp
std::optional<AfterMessage> afterMessageNamed(std::string_view name);

// The answering machine of one line. The default value stands for every line
// without a configuration of its own. Stored values are used as they are, even
// outside the ranges the screen offers.
struct AutoAnswerConfig {
  // The fields copyWith may change; an absent one keeps its value. useGeneral
  // clears greetingId (back to the general greeting); an absent greetingId
  // alone never clears it.
  struct Changes {
    std::optional<bool> enabled{};
    std::optional<int> delaySeconds{};
    std::optional<AfterMessage> after{};
    std::optional<int> maxRecordSeconds{};
    std::optional<std::string> greetingId{};
    bool useGeneral = false;
  };

  bool enabled = false;
  int delaySeconds = 15;
  AfterMessage after = AfterMessage::hangUp;
  int maxRecordSeconds = 60;
  std::optional<std::string> greetingId{};  // none: the general greeting

  AutoAnswerConfig copyWith(const Changes& changes) const;
  bool operator==(const AutoAnswerConfig&) const = default;

  VelkiraJson toJson() const;
  static AutoAnswerConfig fromJson(const VelkiraJson& json);
};

// A greeting the answering machine plays: a WAV file with the operator's name for it.
struct Greeting {
  std::string id;    // "gr-" and the epoch microseconds of its creation
  std::string name;  // trimmed
  std::string path;  // absolute path of the WAV file
  std::chrono::microseconds duration{0};

  // "gr-" and the current epoch microseconds.
  static std::string newId();

  struct Changes {
    std::optional<std::string> name{};
    std::optional<std::string> path{};
    std::optional<std::chrono::microseconds> duration{};
  };
  // Keeps the id.
  Greeting copyWith(const Changes& changes) const;
  bool operator==(const Greeting&) const = default;

  VelkiraJson toJson() const;
  static Greeting fromJson(const VelkiraJson& json);
};

// All greetings, in the order they were first saved, and the general one.
struct GreetingLibrary {
  std::vector<Greeting> greetings{};
  std::optional<std::string> generalId{};

  // The greeting with that id; none when the id is absent or names no greeting.
  std::optional<Greeting> byId(const std::optional<std::string>& id) const;
  std::optional<Greeting> general() const { return byId(generalId); }
  // The configuration's own greeting when it exists, else the general one.
  std::optional<Greeting> forConfig(const AutoAnswerConfig& config) const;
  bool operator==(const GreetingLibrary&) const = default;

  VelkiraJson toJson() const;
  // "greetings" that is not a list reads as no greetings; elements that are not
  // objects are skipped; a "generalId" naming no greeting that was read is dropped.
  static GreetingLibrary fromJson(const VelkiraJson& json);
};

}  // namespace tavrin
