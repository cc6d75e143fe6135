/*
 * Parses the side action bar's settings over a fallback and writes them back, handing the nested
 * handle section to its own record. Names are compared in lower case, and an unknown name keeps
 * the fallback's value.
 */
#include "velkira/src/config/velkira_side_action_bar_config.h"

#include <string>

using namespace velkira_config;

VelkiraSideActionBarConfig VelkiraSideActionBarConfig::fromJson(
    const VelkiraJson& json, const VelkiraSideActionBarConfig& fallback) {
  VelkiraSideActionBarConfig s;
  // This side is not optional, unlike the handle's: null or "auto" keeps the fallback.
  s.defaultPosition = fallback.defaultPosition;
  if (const auto* p = valueOf(json, "defaultPosition"); p && p->is_string()) {
    auto name = lowerCase(p->get<std::string>());
    if (name == "left") s.defaultPosition = VelkiraSideBarPosition::left;
    if (name == "right") s.defaultPosition = VelkiraSideBarPosition::right;
  }

  // Considered when either key holds a text; then "defaultAlignment" decides unless
  // it is missing or null, and it must be a text.
  s.defaultAlignment = fallback.defaultAlignment;
  const auto* primary = valueOf(json, "defaultAlignment");
  const auto* alternative = valueOf(json, "alignment");
  // {"defaultAlignment": 5} alone is skipped and keeps the fallback, but with "alignment": "top"
  // beside it the block is entered and asString receives the 5.
  if ((primary && primary->is_string()) || (alternative && alternative->is_string())) {
    bool usePrimary = primary && !primary->is_null();
    // The alternative is dereferenced only when the primary is missing or null; the condition
    // above then held because the alternative is a text, so its pointer is not null.
    auto name = lowerCase(asString(usePrimary ? *primary : *alternative,
                                   usePrimary ? "defaultAlignment" : "alignment"));
    // "spaceBetween", as toJson writes it, arrives here in lower case.
    if (name == "spacebetween" || name == "space_between")
      s.defaultAlignment = VelkiraSideBarAlignment::spaceBetween;
    if (name == "center") s.defaultAlignment = VelkiraSideBarAlignment::center;
    if (name == "bottom") s.defaultAlignment = VelkiraSideBarAlignment::bottom;
    if (name == "top") s.defaultAlignment = VelkiraSideBarAlignment::top;
  }

  s.defaultWidth = readNumber(json, {"defaultWidth"}, fallback.defaultWidth);
  s.isCompact = readBool(json, {"isCompact"}, fallback.isCompact);
  s.preferDocked = readBool(json, {"preferDocked"}, fallback.preferDocked);
  s.showBorder = readBool(json, {"showBorder"}, fallback.showBorder);
  const VelkiraJson& collapsible = sectionOf(json, {"collapsible"});
  // The fallback's own handle record is passed down, so {"handleHeight": 40} changes the height
  // and keeps the rest.
  s.collapsible = inSection("collapsible", [&] {
    return VelkiraSideActionBarCollapsibleConfig::fromJson(collapsible, fallback.collapsible);
  });
  return s;
}

VelkiraJson VelkiraSideActionBarConfig::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  j["defaultPosition"] = nameOf(defaultPosition);
  j["defaultAlignment"] = nameOf(defaultAlignment);
  j["defaultWidth"] = defaultWidth;
  j["isCompact"] = isCompact;
  j["preferDocked"] = preferDocked;
  j["showBorder"] = showBorder;
  j["collapsible"] = collapsible.toJson();
  return j;
}
