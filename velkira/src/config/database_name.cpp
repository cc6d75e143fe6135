#include "velkira/src/config/database_name.h"

namespace {

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// One or more name characters.
bool isPart(std::string_view part) {
  if (part.empty()) return false;
  for (char c : part) {
    if (!isNameChar(c)) return false;
  }
  return true;
}

}  // namespace

// ^[a-zA-Z0-9_]+(\.[a-zA-Z0-9_]+)?$, written out so that no locale or regex engine
// can widen what a "letter" is.
bool isValidDatabaseName(std::string_view name) {
  auto dot = name.find('.');
  if (dot == std::string_view::npos) return isPart(name);
  return isPart(name.substr(0, dot)) && isPart(name.substr(dot + 1));
}

#include "velkira/src/config/velkira_config_error.h"

void checkConfiguredDatabaseName(const std::string& name, const std::string& key) {
  if (name.empty() || isValidDatabaseName(name)) return;
  throw VelkiraConfigError(
      VelkiraConfigError::Kind::value, key,
      "no es un nombre de base de datos permitido (\"" + name +
          "\"): usá solo letras, números y guiones bajos, con una extensión opcional como "
          "\".db\"");
}
