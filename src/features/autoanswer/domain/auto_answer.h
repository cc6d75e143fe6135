#pragma once
// The answering machine's records: the configuration of one line
// (AutoAnswerConfig, with what it does after the greeting) and the greetings
// (Greeting) with their library (GreetingLibrary), which names the general
// greeting that every line uses unless it chose its own.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tavrin {

// What the answering machine does once the greeting has played.
enum class AfterMessage { hangUp, keepOpen, record };

// The answering machine of one line. The default value stands for every line
// without a configuration of its own.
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
};

// A greeting the answering machine plays: a WAV file with the operator's name for it.
struct Greeting {
  std::string id;    // "gr-" and the epoch microseconds of its creation
  std::string name;  // trimmed
  std::string path;  // absolute path of the WAV file
  std::chrono::microseconds duration{0};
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
};

}  // namespace tavrin
