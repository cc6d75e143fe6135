/*
 * Prepares the text and the grouped list for choosing a code. listed takes the codes a central can
 * use, keeps one kind, applies the search and groups what is left; argumentResult then turns the
 * typed value into the final text. The functions hold no state, so each result depends on the
 * arguments alone.
 */
#include "src/features/feature_codes/presentation/feature_code_picker_model.h"

#include <glib.h>

#include "tavrin_sip/src/sip_text.h"
#include "velkira/src/config/config_json.h"

namespace tavrin {
namespace {}  // namespace

const char* FeatureCodePickerModel::title(FeatureCodeKind kind) {
  return kind == FeatureCodeKind::dial ? "Códigos de la central" : "Códigos en llamada";
}

std::string FeatureCodePickerModel::intro(const std::optional<std::string>& centralTitle,
                                          FeatureCodeKind kind) {
  const std::string what = kind == FeatureCodeKind::dial
                               ? "Se marcan como un número"
                               : "Se mandan como tonos a la llamada en curso";
  return centralTitle ? *centralTitle + " · " + what : what;
}

FeatureCodeGroups FeatureCodePickerModel::listed(const std::vector<FeatureCode>& all,
                                                 const std::optional<std::string>& centralId,
                                                 FeatureCodeKind kind, const std::string& search) {
  // The query goes through the same lowering as the fields below, so case does not decide a match.
  // Blank text leaves it empty and the filter is skipped.
  const std::string query = sip_text::lowerForSearch(std::string(sip_text::trimBlanks(search)));
  std::vector<FeatureCode> codes;
  // The list is a temporary owned by this loop, so matches are moved out of it.
  for (FeatureCode& code : featureCodesFor(all, centralId)) {
    if (code.kind != kind) continue;
    if (!query.empty()) {
      const bool hit =
          sip_text::lowerForSearch(code.label).find(query) != std::string::npos ||
          sip_text::lowerForSearch(code.code).find(query) != std::string::npos ||
          sip_text::lowerForSearch(code.group).find(query) != std::string::npos ||
          sip_text::lowerForSearch(code.description.value_or("")).find(query) != std::string::npos;
      if (!hit) continue;
    }
    codes.push_back(std::move(code));
  }
  return groupFeatureCodes(codes);
}

std::string FeatureCodePickerModel::shownCode(const std::string& code) {
  std::string out;
  for (std::size_t i = 0; i < code.size(); ++i) {
    // At the last character compare sees only one character, which cannot equal the two of "{}",
    // so a lone brace is kept.
    if (code.compare(i, 2, "{}") == 0) {
      out += "…";
      // Together with the loop's own step this skips both braces: "*72{}" becomes "*72…".
      ++i;
    } else {
      out += code[i];
    }
  }
  return out;
}

std::optional<std::string> FeatureCodePickerModel::argumentResult(const FeatureCode& code,
                                                                  bool confirmed,
                                                                  const std::string& typed) {
  const std::string value(sip_text::trimBlanks(typed));
  // Blanks alone count as nothing typed, so a code is never resolved with an empty value here.
  if (!confirmed || value.empty()) return std::nullopt;
  return code.resolve(value);
}

}  // namespace tavrin
