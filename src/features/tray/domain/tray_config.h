#pragma once
// TrayConfig: everything the tray shows - the icon, the tooltip and the menu -
// as one value, so an unchanged call state costs the desktop nothing: the
// service applies a config only when it differs from the last one.
#include <string>
#include <vector>

#include "tavrin_sip/src/sip_account.h"
#include "tavrin_sip/src/sip_call.h"

namespace tavrin {

struct TrayMenuItem {
  std::string id;
  std::string label;
  bool enabled = true;
  bool separator = false;

  static TrayMenuItem line() { return {"", "", false, true}; }
  // "---", or "id: label" with " (deshabilitado)" when disabled.
  std::string toString() const;
  bool operator==(const TrayMenuItem&) const = default;
};

struct TrayConfig {
  std::string iconAsset;
  bool iconIsTemplate = false;
  std::string tooltip;
  std::vector<TrayMenuItem> items;

  bool operator==(const TrayConfig&) const = default;
};

inline constexpr const char* kTrayShowId = "show";
inline constexpr const char* kTrayQuitId = "quit";

// What the tray shows for these lines (with whether each is registered) and
// the calls ringing now, oldest first.
struct TrayLine {
  SipAccount account;
  bool registered = false;
};
TrayConfig trayConfigFor(const std::vector<TrayLine>& lines, const std::vector<SipCall>& ringing);

}  // namespace tavrin
