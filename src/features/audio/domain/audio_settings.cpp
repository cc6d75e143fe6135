/*
 * Looks up which audio profile applies to a line and converts the settings to and from JSON. The
 * cascade deals only in profile ids; byId() then turns the id it yields into a profile, so each
 * lookup ends in a usable one. Reading goes the other way round: profiles come first, because
 * their ids decide which assignments are kept.
 */
#include "src/features/audio/domain/audio_settings.h"

#include <algorithm>
#include <set>
#include <utility>

namespace tavrin {
namespace {

using Json = nlohmann::ordered_json;

// Thrown inside fromJson when the stored value must not be used at all.
struct Unreadable {};

// Tells two kinds of bad data apart: a device that is no object or has no string id counts as not
// chosen, while a name of the wrong type throws and ends the whole read.
std::optional<DeviceChoice> deviceFromJson(const Json& profile, const char* key) {
  auto it = profile.find(key);
  if (it == profile.end() || !it->is_object()) return std::nullopt;
  auto id = it->find("id");
  if (id == it->end() || !id->is_string()) return std::nullopt;
  // The id stands in as the name, so a device stored without one still has a text to show.
  DeviceChoice choice{id->get<std::string>(), id->get<std::string>()};
  if (auto name = it->find("name"); name != it->end()) {
    if (!name->is_string()) throw Unreadable{};
    choice.name = name->get<std::string>();
  }
  return choice;
}

std::string stringField(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) throw Unreadable{};
  return it->get<std::string>();
}

}  // namespace

std::vector<AudioProfile> AudioSettings::all() const {
  std::vector<AudioProfile> out{autoProfile()};
  out.insert(out.end(), profiles.begin(), profiles.end());
  return out;
}

// The result refers into profiles or to the built-in profile, never to id, so callers may pass a
// temporary. A reference into profiles lasts only as long as this object and that vector stay
// unchanged.
const AudioProfile& AudioSettings::byId(const std::optional<std::string>& id) const {
  if (id && *id != kAutoProfileId) {
    for (const AudioProfile& p : profiles) {
      if (p.id == *id) return p;
    }
  }
  return autoProfile();
}

Resolved<AudioProfile> AudioSettings::forLine(const std::optional<std::string>& accountId,
                                              const std::optional<std::string>& centralId) const {
  Resolved<std::string> found = assignment.resolve(centralId, kAutoProfileId, accountId);
  // The level is the one where the id was found, even when byId() does not know that id and falls
  // back to the built-in profile.
  return {byId(found.value), found.level};
}

Resolved<AudioProfile> AudioSettings::inherited(CascadeLevel level,
                                                const std::optional<std::string>& centralId) const {
  Resolved<std::string> found = assignment.inherited(level, centralId, kAutoProfileId);
  return {byId(found.value), found.level};
}

int AudioSettings::assignedCount(const std::string& profileId) const {
  int count = 0;
  // Each comparison adds 1 or 0: a profile named by one central and two lines gives 3.
  for (const auto& [key, id] : assignment.byCentral()) count += id == profileId;
  for (const auto& [key, id] : assignment.byLine()) count += id == profileId;
  return count;
}

Json AudioSettings::toJson() const {
  Json list = Json::array();
  for (const AudioProfile& p : profiles) list.push_back(p.toJson());
  return {{"profiles", std::move(list)},
          {"assignment", assignment.toJson([](const std::string& id) { return id; })}};
}

std::optional<AudioSettings> AudioSettings::fromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  AudioSettings out;
  try {
    if (auto list = json.find("profiles"); list != json.end() && list->is_array()) {
      for (const Json& item : *list) {
        if (!item.is_object()) continue;
        AudioProfile p{stringField(item, "id"), stringField(item, "name"), {}, {}, {}};
        p.input = deviceFromJson(item, "input");
        p.output = deviceFromJson(item, "output");
        p.ringer = deviceFromJson(item, "ringer");
        out.profiles.push_back(std::move(p));
      }
    }
  } catch (const Unreadable&) {
    return std::nullopt;
  }
  // Gathered once the list is complete, with "auto" added by hand since it is never in the list.
  // If only "ap-1" was read, an assignment to "ap-2" is dropped and one to "auto" stays.
  std::set<std::string> known{kAutoProfileId};
  for (const AudioProfile& p : out.profiles) known.insert(p.id);
  if (auto a = json.find("assignment"); a != json.end()) {
    out.assignment = Cascade<std::string>::fromJson(*a, [&known](const Json& v) {
      if (v.is_string() && known.count(v.get<std::string>())) {
        return std::optional<std::string>(v.get<std::string>());
      }
      return std::optional<std::string>();
    });
  }
  return out;
}

}  // namespace tavrin
