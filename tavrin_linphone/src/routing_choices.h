#pragma once
// RoutingChoices: the audio routing's settings as the engine keeps them (each
// line's devices and ringtone, the contacts' ringtones, the library's own
// default ring and ringer) and every choice made from them: what an incoming
// call rings with and on, the devices a line's calls use, the ringtone files.
//
// Library-free, so the order of the fall-backs can be tested without
// liblinphone. Devices are chosen from a list the caller read from the library
// and are named by their index in it.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tavrin_sip/src/audio_device.h"
#include "tavrin_sip/src/audio_route.h"
#include "tavrin_sip/src/ordered_map.h"

namespace tavrin {

class RoutingChoices {
 public:
  // The stock ring sounds the library ships beside its default ring, in order.
  static constexpr std::array<std::string_view, 7> kStockRingtones = {"notes_of_the_optimistic.mkv",
                                                                      "oldphone-mono.wav",
                                                                      "four_hands_together.mkv",
                                                                      "house_keeping.mkv",
                                                                      "its_a_game.mkv",
                                                                      "leaving_dreams.mkv",
                                                                      "soft_as_snow.mkv"};
  static constexpr std::string_view kBuiltinPrefix = "builtin:";

  // The input and output a line's calls use, as indexes in the device list;
  // each absent when not chosen or not present.
  struct RouteDevices {
    std::optional<std::size_t> input;
    std::optional<std::size_t> output;
  };

  void setRoutes(OrderedMap<AudioRoute> routes) { routes_ = std::move(routes); }
  // ringtoneKey(number) -> ringtone value.
  void setContactRingtones(OrderedMap<std::string> ringtones) {
    contactRingtones_ = std::move(ringtones);
  }
  // What the library rings with and on when not told otherwise, read from it
  // right after it started.
  void setLibraryDefaults(std::optional<std::string> ringerDeviceId,
                          std::optional<std::string> ringFile);
  const std::optional<std::string>& defaultRingFile() const { return defaultRingFile_; }

  // The file an incoming call on the line rings: the caller's contact ringtone
  // (by ringtoneKey of the caller's user) first, the line's only when the
  // caller has none; a ringtone whose file is gone rings the default ring, not
  // the line's. Nothing when there is no default ring either.
  std::optional<std::string> ringFileFor(const std::string& accountId,
                                         const std::optional<std::string>& callerUser) const;
  // The device an incoming call on the line rings on: the line's ringer, else
  // the library's default ringer, whichever is first present and can play.
  std::optional<std::size_t> ringerFor(const std::string& accountId,
                                       const std::vector<AudioDevice>& devices) const;

  // Whether the line's route chooses an input or an output at all (only then
  // is the device list needed).
  bool routesDevices(const std::string& accountId) const;
  // The line's input (one that can record) and output (one that can play).
  RouteDevices routeDevicesFor(const std::string& accountId,
                               const std::vector<AudioDevice>& devices) const;

  // "builtin:<stock name>" when that file exists beside the default ring, or a
  // path that exists; nothing otherwise.
  std::optional<std::string> ringtoneFile(const std::string& ringtone) const;
  // The stock names whose file exists beside the default ring, in order.
  std::vector<std::string> builtInRingtones() const;

  // The device of the list with that id that can record (forRecording) or
  // play; nothing when there is no id or no such device.
  static std::optional<std::size_t> deviceFor(const std::vector<AudioDevice>& devices,
                                              const std::optional<std::string>& id,
                                              bool forRecording);

 private:
  const AudioRoute* routeOf(const std::string& accountId) const;

  OrderedMap<AudioRoute> routes_;
  OrderedMap<std::string> contactRingtones_;
  std::optional<std::string> defaultRingerDeviceId_;
  std::optional<std::string> defaultRingFile_;
};

}  // namespace tavrin
