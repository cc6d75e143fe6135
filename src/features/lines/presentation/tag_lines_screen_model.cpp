#include "src/features/lines/presentation/tag_lines_screen_model.h"

#include "tavrin_sip/src/sip_text.h"

namespace tavrin {

std::string TagLinesScreenModel::subtitle(int count) {
  return std::to_string(count) + (count == 1 ? " línea" : " líneas");
}

std::optional<std::string> TagLinesScreenModel::tagOf(const std::string& text) {
  const std::string_view trimmed = sip_text::trimBlanks(text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace tavrin
