#include "src/features/audio/presentation/audio_profile_texts.h"

#include <algorithm>

#include "src/features/audio/domain/device_label.h"

namespace tavrin {
namespace {

// "de la línea", "de la central", "del general": Spanish contracts "de el".
std::string fromLevel(CascadeLevel level) {
  const std::string label = labelOf(level);
  if (label.rfind("el ", 0) == 0) return "del " + label.substr(3);
  return "de " + label;
}

std::string deviceText(const std::optional<DeviceChoice>& d) {
  return d ? deviceLabel(d->name) : "del sistema";
}

}  // namespace

std::string deviceSummary(const AudioProfile& p) {
  return "Micrófono: " + deviceText(p.input) + " · Salida: " + deviceText(p.output) +
         " · Timbre: " + deviceText(p.ringer);
}

std::string profileListLine(const AudioSettings& settings, const AudioProfile& profile) {
  std::string line = deviceSummary(profile);
  if (const int n = settings.assignedCount(profile.id); n > 0) {
    line += " · asignado en " + std::to_string(n);
  }
  return line;
}

std::vector<FieldChoice> globalProfileChoices(const AudioSettings& settings) {
  std::vector<FieldChoice> out;
  for (const AudioProfile& p : settings.all()) out.push_back({p.name, p.id});
  return out;
}

std::string globalProfileShown(const AudioSettings& settings) {
  return settings.assignment.global().value_or(kAutoProfileId);
}

std::vector<FieldChoice> profileFieldChoices(const AudioSettings& settings, CascadeLevel level,
                                             const std::optional<std::string>& centralId) {
  std::vector<FieldChoice> out;
  if (level != CascadeLevel::global) {
    const Resolved<AudioProfile> inherited = settings.inherited(level, centralId);
    const std::string origin = inherited.level ? fromLevel(*inherited.level) : "por defecto";
    out.push_back({"Heredar: " + inherited.value.name + " (" + origin + ")", ""});
  }
  for (const AudioProfile& p : settings.all()) out.push_back({p.name, p.id});
  return out;
}

std::string profileFieldShown(const AudioSettings& settings, CascadeLevel level,
                              const std::optional<std::string>& key) {
  const std::optional<std::string> own = settings.assignment.own(level, key);
  if (level == CascadeLevel::global) return own.value_or(kAutoProfileId);
  return own.value_or("");
}

LineProfilePicks lineProfilePicks(const AudioSettings& settings, const std::string& accountId,
                                  const std::optional<std::string>& centralId) {
  LineProfilePicks picks;
  const Resolved<AudioProfile> inherited = settings.inherited(CascadeLevel::line, centralId);
  picks.entries.push_back({"Heredar: " + inherited.value.name,
                           inherited.level ? fromLevel(*inherited.level) : "por defecto", ""});
  for (const AudioProfile& p : settings.all()) {
    picks.entries.push_back({p.name, p.isAuto() ? "Todo del sistema" : deviceSummary(p), p.id});
  }
  picks.selected = settings.assignment.own(CascadeLevel::line, accountId).value_or("");
  return picks;
}

std::string ringtoneInheritText(const RingtoneCascade& cascade, CascadeLevel level,
                                const std::optional<std::string>& centralId) {
  if (level == CascadeLevel::global) return kGlobalRingtoneInherit;
  const Resolved<std::string> inherited = cascade.inherited(level, centralId, std::string());
  if (inherited.value.empty() || !inherited.level) {
    return std::string("Heredar: ") + kDefaultRingtoneLabel + " (por defecto)";
  }
  return "Heredar: " + ringtoneLabel(inherited.value) + " (" + fromLevel(*inherited.level) + ")";
}

std::vector<FieldChoice> ringtoneChoices(const std::string& inheritText,
                                         const std::vector<std::string>& stock,
                                         const std::vector<std::string>& custom,
                                         const std::optional<std::string>& current) {
  std::vector<FieldChoice> out{{inheritText, ""}};
  bool currentListed = false;
  for (const std::string& file : stock) {
    const std::string value = std::string(kBuiltinPrefix) + file;
    out.push_back({ringtoneLabel(value), value});
    currentListed = currentListed || current == value;
  }
  for (const std::string& path : custom) {
    out.push_back({ringtoneLabel(path), path});
    currentListed = currentListed || current == path;
  }
  if (current && !current->empty() && !currentListed) {
    out.push_back({ringtoneLabel(*current), *current});
  }
  out.push_back({"Agregar un archivo WAV…", kImportRingtoneChoice});
  return out;
}

}  // namespace tavrin
