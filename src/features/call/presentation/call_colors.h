#pragma once
// The colours that tell the state of lines and calls at a glance: a line's
// registration (its status icon in the line rows and the accounts list), the
// call buttons' answer green and hang-up red (CallColors: the call cards and
// the line rows paint from these alone), and the summary of every line's
// registration that the navigation shell's header shows (LinesHealth).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "src/features/account/domain/sip_account_model.h"
#include "tavrin_sip/src/registration_state.h"

namespace tavrin {

// The colour (0xAARRGGBB) of a line's status icon: yellow while registering,
// green once registered, red when the registration failed; none for an
// unregistered line, whose icon keeps the text colour.
std::optional<std::uint32_t> registrationColor(RegistrationStatus status);

// A call button's colours, 0xAARRGGBB.
struct CallButtonColors {
  std::uint32_t background;
  std::uint32_t foreground;
};

// The fixed colours of the call buttons, which tell answer from hang-up at a
// glance whatever the theme.
struct CallColors {
  // The hang-up buttons: red on light red.
  static constexpr CallButtonColors hangupIconStyle{0xFFFFCDD2, 0xFFB71C1C};
  // The answer buttons of the call cards: green on light green.
  static constexpr CallButtonColors answerIconStyle{0xFFC8E6C9, 0xFF1B5E20};
  // A filled answer button in the same green (the line row's "Atender").
  static constexpr CallButtonColors answerButtonStyle{0xFF1B5E20, 0xFFFFFFFF};
};

// A colour as CSS: "rgba(27, 94, 32, 1.000)"; the same under every locale.
std::string cssRgba(std::uint32_t argb);

enum class LinesHealth { none, registering, allFailed, partial, allRegistered };

// Unregistered lines do not count. None left: none; any registering:
// registering; all registered: allRegistered; at least one registered:
// partial; else allFailed.
LinesHealth linesHealth(const std::vector<SipAccountModel>& accounts,
                        const std::function<RegistrationState(const std::string&)>& registrationOf);

}  // namespace tavrin
