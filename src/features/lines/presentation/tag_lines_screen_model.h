#pragma once
// What the tag screen shows and accepts: the subtitle for the number of
// selected lines, and the tag a field's text stands for (trimmed, its case
// kept; none when only blanks are left, so neither the button nor Enter
// adds it).
#include <optional>
#include <string>

namespace tavrin {

class TagLinesScreenModel {
 public:
  static constexpr const char* kTitle = "Agregar etiqueta";
  static constexpr const char* kFieldLabel = "Etiqueta";
  static constexpr const char* kHint = "Ventas, Soporte...";
  static constexpr const char* kSubmit = "Agregar";

  // "1 línea", "2 líneas".
  static std::string subtitle(int count);
  static std::optional<std::string> tagOf(const std::string& text);
  // A field with anything typed in it (blanks too) is not thrown away by an
  // Escape, as no form's typed text is.
  static bool hasUnsavedChanges(const std::string& text, bool submitted) {
    return !submitted && !text.empty();
  }
};

}  // namespace tavrin
