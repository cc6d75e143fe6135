#include "src/features/tray/domain/tray_config.h"

#include <algorithm>

namespace tavrin {

std::string TrayMenuItem::toString() const {
  if (separator) return "---";
  return id + ": " + label + (enabled ? "" : " (deshabilitado)");
}

TrayConfig trayConfigFor(const std::vector<TrayLine>& lines, const std::vector<SipCall>& ringing) {
  const auto total = static_cast<int>(lines.size());
  const auto registered = static_cast<int>(
      std::count_if(lines.begin(), lines.end(), [](const TrayLine& l) { return l.registered; }));
  const std::string status =
      total == 0 ? "Sin líneas"
                 : std::to_string(registered) + " de " + std::to_string(total) + " " +
                       (total == 1 ? "línea registrada" : "líneas registradas");

  TrayConfig config;
  config.iconAsset =
      std::string("assets/icons/tray/tray_color") + (ringing.empty() ? "" : "_ringing") + ".png";
  config.tooltip = "Tavrin Diduzav · " + status;
  if (ringing.size() == 1) config.tooltip += " · sonando 1 llamada";
  if (ringing.size() > 1) {
    config.tooltip += " · sonando " + std::to_string(ringing.size()) + " llamadas";
  }
  config.items.push_back({kTrayShowId, "Mostrar Tavrin Diduzav", true, false});
  config.items.push_back(TrayMenuItem::line());
  config.items.push_back({"status", status, false, false});
  for (std::size_t i = 0; i < ringing.size() && i < 3; ++i) {
    const SipCall& call = ringing[i];
    const std::string who = call.remoteDisplayName && !call.remoteDisplayName->empty()
                                ? *call.remoteDisplayName
                                : call.remoteUser();
    std::string line = "otra línea";
    for (const TrayLine& l : lines) {
      if (l.account.id == call.accountId) line = l.account.title();
    }
    config.items.push_back({"ringing-" + call.id, "Sonando: " + who + " en " + line, false, false});
  }
  config.items.push_back(TrayMenuItem::line());
  config.items.push_back({kTrayQuitId, "Salir de Tavrin Diduzav", true, false});
  return config;
}

}  // namespace tavrin
