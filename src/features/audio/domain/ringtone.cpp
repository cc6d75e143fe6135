/*
 * Turns stored ringtone values into display texts, resolves the cascade for a line, and makes file
 * names for imported sounds. Importing and labelling fit together: importedRingtoneFileName() puts
 * the time and a dash in front of the cleaned name, and ringtoneLabel() takes them off again for
 * display.
 */
#include "src/features/audio/domain/ringtone.h"

#include <array>
#include <cctype>
#include <utility>

namespace tavrin {
namespace {

// Matched by exact file name, including case and extension; a name not listed here is shown as it
// is.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kStockLabels{{
    {"notes_of_the_optimistic.mkv", "Notas optimistas"},
    {"oldphone-mono.wav", "Teléfono antiguo"},
    {"four_hands_together.mkv", "Cuatro manos"},
    {"house_keeping.mkv", "Orden en casa"},
    {"its_a_game.mkv", "Es un juego"},
    {"leaving_dreams.mkv", "Dejando los sueños"},
    {"soft_as_snow.mkv", "Suave como la nieve"},
}};

bool keptInName(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '-' || c == ' ';
}

// The length of the UTF-8 sequence starting at text[i], or 1 when it is not a
// valid one (a stray byte stands for itself).
std::size_t codePointLength(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  // The high bits of the first byte give the length: 0xC3 shifted right by 5 is 6, so two bytes. A
  // continuation byte such as 0xA9 fits no pattern and gives 0, which the next check turns into 1.
  std::size_t length = lead < 0x80         ? 1
                       : lead >> 5 == 0x6  ? 2
                       : lead >> 4 == 0xE  ? 3
                       : lead >> 3 == 0x1E ? 4
                                           : 0;
  // The bounds check must come before the loop, which reads up to length - 1 bytes past i.
  if (length <= 1 || i + length > text.size()) return 1;
  for (std::size_t k = 1; k < length; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

bool endsWithWavAnyCase(std::string_view s) {
  // Without this check size() - 4 would wrap on a shorter text and substr would throw.
  if (s.size() < 4) return false;
  std::string tail(s.substr(s.size() - 4));
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".wav";
}

}  // namespace

std::optional<std::string> stockRingtoneLabel(std::string_view file) {
  for (const auto& [name, label] : kStockLabels) {
    if (name == file) return std::string(label);
  }
  return std::nullopt;
}

std::string ringtoneLabel(std::string_view value) {
  if (value.starts_with(kBuiltinPrefix)) {
    const std::string_view file = value.substr(kBuiltinPrefix.size());
    return stockRingtoneLabel(file).value_or(std::string(file));
  }
  std::string_view piece = value;
  if (const auto cut = piece.find_last_of("/\\"); cut != std::string_view::npos) {
    piece = piece.substr(cut + 1);
  }
  std::size_t digits = 0;
  while (digits < piece.size() && std::isdigit(static_cast<unsigned char>(piece[digits]))) ++digits;
  // Digits go only when a dash follows: "1700-Bell.WAV" becomes "Bell.WAV" and then "Bell", while
  // "2024.wav" keeps its number and becomes "2024".
  if (digits > 0 && digits < piece.size() && piece[digits] == '-') piece.remove_prefix(digits + 1);
  if (endsWithWavAnyCase(piece)) piece.remove_suffix(4);
  return std::string(piece);
}

Resolved<std::optional<std::string>> resolveRingtone(const RingtoneCascade& cascade,
                                                     const std::optional<std::string>& centralId,
                                                     const std::optional<std::string>& lineId) {
  Resolved<std::string> found = cascade.resolve(centralId, std::string(), lineId);
  // The level is passed on here too, so the caller can still tell where the search ended.
  if (found.value.empty()) return {std::nullopt, found.level};
  return {std::move(found.value), found.level};
}

nlohmann::ordered_json ringtoneCascadeToJson(const RingtoneCascade& cascade) {
  return cascade.toJson([](const std::string& v) { return v; });
}

RingtoneCascade ringtoneCascadeFromJson(const nlohmann::ordered_json& json) {
  return RingtoneCascade::fromJson(json, [](const nlohmann::ordered_json& v) {
    // The type is tested first because get_ref throws on a value that is not a string.
    if (v.is_string() && !v.get_ref<const std::string&>().empty()) {
      return std::optional<std::string>(v.get<std::string>());
    }
    return std::optional<std::string>();
  });
}

std::string cleanImportName(std::string_view baseName) {
  std::string out;
  out.reserve(baseName.size());
  for (std::size_t i = 0; i < baseName.size();) {
    const std::size_t length = codePointLength(baseName, i);
    const auto c = static_cast<unsigned char>(baseName[i]);
    // A longer sequence yields a single underscore, and so does a stray byte, which keptInName()
    // refuses. "Café 1.wav" becomes "Caf_ 1.wav": the two bytes of "é" are consumed together.
    out.push_back(length == 1 && keptInName(c) ? static_cast<char>(c) : '_');
    i += length;
  }
  return out;
}

// With 1700 and "/tmp/Mi tono.wav" the result is "1700-Mi tono.wav". Only "/" separates
// directories here; a backslash stays in the base name and is cleaned to an underscore.
std::string importedRingtoneFileName(std::int64_t epochMs, std::string_view chosenPath) {
  std::string_view base = chosenPath;
  if (const auto cut = base.find_last_of('/'); cut != std::string_view::npos) {
    base = base.substr(cut + 1);
  }
  return std::to_string(epochMs) + "-" + cleanImportName(base);
}

}  // namespace tavrin
