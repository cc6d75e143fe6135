#pragma once
// VelkiraConfigError: a configuration document that cannot be read. The text names
// the key by its dotted path ("ui.footerBar.maxVisibleItems") and what it should
// hold, never the value itself, because a mistyped value may be a password.
#include <exception>
#include <string>

class VelkiraConfigError : public std::exception {
 public:
  enum class Kind {
    // A value of the wrong JSON type.
    type,
    // A value of the right type that the configuration must not accept.
    value,
  };

  VelkiraConfigError(Kind kind, std::string key, std::string detail);

  Kind kind() const { return kind_; }
  // The dotted path of the offending key, from the document's top level once the
  // section readers have added their names.
  const std::string& path() const { return path_; }
  const std::string& detail() const { return detail_; }
  const char* what() const noexcept override { return text_.c_str(); }

  // Puts the name of the enclosing section in front of the path.
  void prependPath(const std::string& section);

 private:
  void compose();

  Kind kind_;
  std::string path_;
  std::string detail_;
  std::string text_;
};
