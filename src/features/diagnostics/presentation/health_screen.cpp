#include "src/features/diagnostics/presentation/health_screen.h"

#include "src/features/account/presentation/password_storage.h"

namespace tavrin {

HealthScreenView healthScreenView(const HealthChecksState& state) {
  HealthScreenView view;
  switch (state.phase) {
    case HealthChecksState::Phase::computing:
      view.summary = state.previousSummary.value_or("Revisando...");
      break;
    case HealthChecksState::Phase::failed:
      view.summary = "No se pudo revisar: " + state.error;
      break;
    case HealthChecksState::Phase::ready:
      view.summary = healthSummary(state.checks);
      view.showsCards = true;
      for (const HealthCheck& check : state.checks) {
        HealthCardView card;
        card.title = check.title;
        card.level = check.level;
        card.badge = badgeTextOf(check.level);
        card.detail = check.detail;
        if (check.fix) card.fix = "Cómo solucionarlo: " + *check.fix;
        card.action = check.action;
        if (check.action) card.actionText = buttonTextOf(*check.action);
        view.cards.push_back(std::move(card));
      }
      break;
  }
  return view;
}

std::string sessionLogCardText(std::size_t entries) {
  return std::to_string(entries) +
         " eventos desde que se abrió la app. Se borra al cerrarla. Al exportar van este estado, "
         "las líneas, el log y los mensajes SIP, sin contraseñas.";
}

platform::Task<ScreenToast> useKeychain(platform::state::Container& container) {
  const Result<void> result = co_await container.notifier(plainPasswordStorageProvider).set(false);
  if (result.isSuccess())
    co_return ScreenToast{"Contraseñas pasadas al llavero", ToastType::success};
  co_return ScreenToast{"No se pudo usar el llavero: " + result.failure()->message(),
                        ToastType::error};
}

}  // namespace tavrin
