#pragma once
// Ringtone values and their texts. A ringtone value is "builtin:" followed by
// the name of one of the engine's stock ring files, or the path of a WAV file
// (normally one imported into the ringtones directory). The empty string and
// no value both mean that nothing is chosen at that place.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "src/features/settings/domain/cascade.h"

namespace tavrin {

inline constexpr std::string_view kBuiltinPrefix = "builtin:";
// What rings wherever nothing is chosen at any level.
inline constexpr const char* kDefaultRingtone = "builtin:notes_of_the_optimistic.mkv";
inline constexpr const char* kDefaultRingtoneLabel = "Notas optimistas";

using RingtoneCascade = Cascade<std::string>;

// The label of a stock ring file, none for a name that is not one of them.
std::optional<std::string> stockRingtoneLabel(std::string_view file);

// The text shown for a value: a stock file's label (or the file name when it
// is not a known stock file); for a path its last piece (after "/" or "\"),
// without a leading "<digits>-" and a trailing ".wav" in any case.
std::string ringtoneLabel(std::string_view value);

// The ringtone cascade resolved for a line and its central with the fallback
// "", an empty result turned into none.
Resolved<std::optional<std::string>> resolveRingtone(
    const RingtoneCascade& cascade, const std::optional<std::string>& centralId = std::nullopt,
    const std::optional<std::string>& lineId = std::nullopt);

// The stored form under "tavrin_ringtones": the cascade's own JSON form. At
// load only values that are non-empty strings survive.
nlohmann::ordered_json ringtoneCascadeToJson(const RingtoneCascade& cascade);
RingtoneCascade ringtoneCascadeFromJson(const nlohmann::ordered_json& json);

// The file name an imported ringtone is stored under: the import time in
// milliseconds, "-", and the chosen file's base name with every Unicode code
// point other than an ASCII letter or digit, "_", ".", "-" or a blank replaced
// by one "_" (a byte that is not valid UTF-8 counts as one code point).
std::string cleanImportName(std::string_view baseName);
std::string importedRingtoneFileName(std::int64_t epochMs, std::string_view chosenPath);

}  // namespace tavrin
