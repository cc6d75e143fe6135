// The lines screen's stylesheet, apart from its widgets: the unit tests read
// it (its numbers under the operators' locale) without building the widgets.
#include <cstdint>
#include <string>
#include <utility>

#include "src/features/call/presentation/call_colors.h"
#include "src/features/lines/widgets/lines_screen.h"
#include "velkira/src/ui/theme/velkira_theme_css.h"

namespace tavrin {

namespace {

// The row's own looks, over the theme: the tint of a ringing row and of a
// selected one (the registration colours of the avatar's icon follow).
constexpr const char* kCss = R"css(
.tavrin-line-row { background-color: alpha(#3c80b4, 0.04); border-radius: 12px; }
.tavrin-line-row.tavrin-line-ringing { background-color: alpha(#3c80b4, 0.22); }
.tavrin-line-row.tavrin-line-selected { background-color: alpha(#3c80b4, 0.30); }
.tavrin-line-avatar { background-color: alpha(#1b1c1f, 0.08); border-radius: 20px; }
.tavrin-line-avatar.tavrin-line-avatar-ringing { background-color: alpha(#3c80b4, 0.16); }
.tavrin-line-title { font-weight: 600; }
.tavrin-line-wait { color: @velkira_warning_foreground; }
.tavrin-line-action-active { background-color: alpha(#65a6d4, 0.35); border-radius: 18px; }
.tavrin-line-switch { min-height: 20px; }
.tavrin-line-switch slider { min-width: 18px; min-height: 18px; }
.tavrin-lines-selection { background-color: alpha(#65a6d4, 0.25); border-radius: 12px; }
.tavrin-line-row button:disabled { opacity: 0.38; }
.tavrin-lines-details:checked { background-image: none; background-color: alpha(#65a6d4, 0.35); }
)css";

// With a "." whatever the locale: GTK refuses "rgba(67, 160, 71, 1,000)",
// and with it every rule of the sheet.
std::string cssColor(std::uint32_t argb) {
  return VelkiraThemeCss::color(VelkiraColor(argb));
}

// The avatar icon's colour per registration, from the one table the accounts
// list uses too.
std::string registrationCss() {
  std::string css;
  const std::pair<RegistrationStatus, const char*> classes[] = {
      {RegistrationStatus::registering, "tavrin-line-registering"},
      {RegistrationStatus::registered, "tavrin-line-registered"},
      {RegistrationStatus::failed, "tavrin-line-failed"}};
  for (const auto& [status, name] : classes) {
    if (const auto color = registrationColor(status)) {
      css += std::string(".") + name + " { color: " + cssColor(*color) + "; }\n";
    }
  }
  return css;
}

// "Atender" in the answer green of the call buttons.
std::string answerCss() {
  const CallButtonColors& answer = CallColors::answerButtonStyle;
  return ".tavrin-line-answer { background-image: none; box-shadow: none; border: none;"
         " background-color: " +
         cssRgba(answer.background) + "; color: " + cssRgba(answer.foreground) +
         "; }\n.tavrin-line-answer label { color: inherit; }\n";
}

}  // namespace

std::string LinesScreen::stylesheet() {
  return std::string(kCss) + registrationCss() + answerCss();
}

}  // namespace tavrin
