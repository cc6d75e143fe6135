#include "src/features/audio/presentation/audio_profile_texts.h"

#include <algorithm>

#include "src/features/audio/domain/device_label.h"

namespace tavrin {
namespace {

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
