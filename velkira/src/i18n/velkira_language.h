#pragma once
// One entry of the framework's built-in language list.
#include <optional>
#include <string>
#include <vector>

struct VelkiraLanguage {
  std::string code;
  std::string nativeName;
  std::string flag;
  // Carried for callers that want to label a language further; no entry sets it.
  std::optional<std::string> extra;

  bool operator==(const VelkiraLanguage&) const = default;

  // es, en, pt, fr, de, it, ja, zh, in that order.
  static const std::vector<VelkiraLanguage>& builtIn();
};
