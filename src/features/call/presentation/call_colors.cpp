#include "src/features/call/presentation/call_colors.h"

#include "velkira/src/core/number_text.h"

namespace tavrin {

std::optional<std::uint32_t> registrationColor(RegistrationStatus status) {
  switch (status) {
    case RegistrationStatus::registering:
      return 0xFFFDD835;
    case RegistrationStatus::registered:
      return 0xFF43A047;
    case RegistrationStatus::failed:
      return 0xFFE57373;
    case RegistrationStatus::unregistered:
      break;
  }
  return std::nullopt;
}

std::string cssRgba(std::uint32_t argb) {
  return "rgba(" + std::to_string((argb >> 16) & 0xFF) + ", " + std::to_string((argb >> 8) & 0xFF) +
         ", " + std::to_string(argb & 0xFF) + ", " +
         velkira_text::fixedNumber(((argb >> 24) & 0xFF) / 255.0, 3) + ")";
}

LinesHealth linesHealth(
    const std::vector<SipAccountModel>& accounts,
    const std::function<RegistrationState(const std::string&)>& registrationOf) {
  int counted = 0;
  int registering = 0;
  int registered = 0;
  for (const auto& m : accounts) {
    const RegistrationStatus status = registrationOf(m.id()).status;
    if (status == RegistrationStatus::unregistered) continue;
    ++counted;
    if (status == RegistrationStatus::registering) ++registering;
    if (status == RegistrationStatus::registered) ++registered;
  }
  if (counted == 0) return LinesHealth::none;
  if (registering > 0) return LinesHealth::registering;
  if (registered == counted) return LinesHealth::allRegistered;
  if (registered > 0) return LinesHealth::partial;
  return LinesHealth::allFailed;
}

}  // namespace tavrin
