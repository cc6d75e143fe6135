#pragma once
// A map keyed by text that keeps its entries in insertion order. The engine's
// maps (registrations, audio routes, contact ringtones) are read in that order
// by their users ("the ids in map order"), so a sorted std::map would not do.
#include <string>

#include <nlohmann/ordered_map.hpp>

namespace tavrin {

template <typename V>
using OrderedMap = nlohmann::ordered_map<std::string, V>;

}  // namespace tavrin
