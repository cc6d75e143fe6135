#pragma once
// AudioDevice: one sound device as the library lists it.
#include <string>

namespace tavrin {

struct AudioDevice {
  std::string id{};    // the library's device id
  std::string name{};  // the library's name, or the id when it has none
  bool canRecord = false;
  bool canPlay = false;

  bool operator==(const AudioDevice&) const = default;
  std::string toString() const { return "AudioDevice(" + name + ")"; }  // "AudioDevice(<name>)"
};

}  // namespace tavrin
