#pragma once
// What the feature-code picker lists and says: the codes a central's line can
// use, of one kind, narrowed by a search over label, code, group and
// description, grouped; the line above the search; how a code reads in a row.
#include <optional>
#include <string>
#include <vector>

#include "src/features/feature_codes/domain/feature_code.h"

namespace tavrin {

struct FeatureCodePickerModel {
  static constexpr const char* kSearchHint = "Buscar código";
  static constexpr const char* kEmpty =
      "No hay códigos. Se agregan en Ajustes > Códigos de la central.";
  static constexpr const char* kValueFallback = "Dato";

  static const char* title(FeatureCodeKind kind);  // "Códigos de la central" / "Códigos en llamada"
  // "Central Norte · Se marcan como un número"; the central's title only when
  // it exists.
  static std::string intro(const std::optional<std::string>& centralTitle, FeatureCodeKind kind);
  static FeatureCodeGroups listed(const std::vector<FeatureCode>& all,
                                  const std::optional<std::string>& centralId, FeatureCodeKind kind,
                                  const std::string& search);
  // The code with every "{}" shown as "…".
  static std::string shownCode(const std::string& code);
  // The value the argument dialog returns: the code resolved with the trimmed
  // text, or none when the operator did not confirm or typed nothing.
  static std::optional<std::string> argumentResult(const FeatureCode& code, bool confirmed,
                                                   const std::string& typed);
};

}  // namespace tavrin
