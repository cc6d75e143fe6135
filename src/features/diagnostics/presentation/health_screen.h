#pragma once
// The status screen's decisions ("Estado de la app"): the summary line, the
// check cards or the progress indicator in their place, the session log
// card's text, and what the fix buttons do that is not navigation.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/call/presentation/toast_sink.h"
#include "src/features/diagnostics/domain/health_check.h"
#include "src/features/diagnostics/presentation/health_provider.h"

namespace tavrin {

inline constexpr const char* kHealthScreenTitle = "Estado de la app";
inline constexpr const char* kHealthRecheckButton = "Volver a revisar";
inline constexpr const char* kSessionLogCardTitle = "LOG DE LA SESIÓN";
inline constexpr const char* kExportButton = "Exportar";
inline constexpr const char* kCopyButton = "Copiar";
inline constexpr const char* kShowLogButton = "Ver log";

struct HealthCardView {
  std::string title;
  HealthLevel level = HealthLevel::ok;
  std::string badge;  // "Bien", "Revisar", "No anda"
  std::string detail;
  std::optional<std::string> fix{};  // "Cómo solucionarlo: " + the fix
  std::optional<HealthAction> action{};
  std::optional<std::string> actionText{};

  bool operator==(const HealthCardView&) const = default;
};

struct HealthScreenView {
  // "Revisando...", the summary, or "No se pudo revisar: " + the error.
  std::string summary;
  // The cards while a result is at hand; otherwise a progress indicator.
  bool showsCards = false;
  std::vector<HealthCardView> cards;

  bool operator==(const HealthScreenView&) const = default;
};

HealthScreenView healthScreenView(const HealthChecksState& state);

// "<n> eventos desde que se abrió la app. Se borra al cerrarla. ..."
std::string sessionLogCardText(std::size_t entries);

struct ScreenToast {
  std::string message;
  ToastType type = ToastType::info;
};

// Moves the passwords back into the system keyring: "Contraseñas pasadas al
// llavero", or "No se pudo usar el llavero: " and the failure's message.
platform::Task<ScreenToast> useKeychain(platform::state::Container& container);

}  // namespace tavrin
