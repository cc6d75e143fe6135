#pragma once
// The texts the audio profiles screen and the profile and ringtone fields
// show: a profile's device summary, its line on the profiles screen, and the
// choices of the global profile and ringtone fields.
#include <string>
#include <vector>

#include "src/features/audio/domain/audio_settings.h"
#include "src/features/audio/domain/ringtone.h"

namespace tavrin {

// "Micrófono: … · Salida: … · Timbre: …", each device's label or "del sistema".
std::string deviceSummary(const AudioProfile& profile);
// The summary, then " · asignado en N" when N line and central entries name it.
std::string profileListLine(const AudioSettings& settings, const AudioProfile& profile);

struct FieldChoice {
  std::string label;
  std::string value;
  bool operator==(const FieldChoice&) const = default;
};

// Every profile by name, "Automático" first; the global field shows its value
// or "auto".
std::vector<FieldChoice> globalProfileChoices(const AudioSettings& settings);
std::string globalProfileShown(const AudioSettings& settings);

// The profile field at the line or central level: first the inherit entry
// (value "", "Heredar: <profile> (de <level>)" or "(por defecto)"), then every
// profile, "Automático" first. At the global level there is no inherit entry.
std::vector<FieldChoice> profileFieldChoices(const AudioSettings& settings, CascadeLevel level,
                                             const std::optional<std::string>& centralId);
// The value the field shows: the level's own id, else "" (the inherit entry),
// or "auto" at the global level.
std::string profileFieldShown(const AudioSettings& settings, CascadeLevel level,
                              const std::optional<std::string>& key);

// The line's audio-profile dialog: first the inherit entry (value "",
// "Heredar: <profile>" over "de <level>" or "por defecto"), then every
// profile, "Automático" first over "Todo del sistema", the others over their
// devices. The line's own value is selected, else the inherit entry.
struct ProfilePick {
  std::string label;
  std::string detail;
  std::string value;
  bool operator==(const ProfilePick&) const = default;
};
struct LineProfilePicks {
  std::vector<ProfilePick> entries;
  std::string selected;
};
LineProfilePicks lineProfilePicks(const AudioSettings& settings, const std::string& accountId,
                                  const std::optional<std::string>& centralId);

// The ringtone field's inherit text at a level: "Por defecto: Notas optimistas"
// globally; elsewhere what the level inherits, or the default.
std::string ringtoneInheritText(const RingtoneCascade& cascade, CascadeLevel level,
                                const std::optional<std::string>& centralId);

// The value of the entry that starts an import; no ringtone value can equal it.
inline const std::string kImportRingtoneChoice = std::string(1, '\0') + "elegir";
inline constexpr const char* kGlobalRingtoneInherit = "Por defecto: Notas optimistas";

// The ringtone field's entries: the inherit entry (value ""), the stock files,
// the imported files, the current value when it is none of those, and the
// import entry.
std::vector<FieldChoice> ringtoneChoices(const std::string& inheritText,
                                         const std::vector<std::string>& stock,
                                         const std::vector<std::string>& custom,
                                         const std::optional<std::string>& current);

}  // namespace tavrin
