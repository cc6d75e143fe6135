#pragma once
// How a register ends, from the outcome of its wait. Pure, so the wording and
// the codes can be tested without a library.
#include <optional>

#include "tavrin_linphone/src/registration_wait.h"
#include "tavrin_sip/src/registration_state.h"
#include "tavrin_sip/src/sip_exception.h"

namespace tavrin {

// The state a register leaves its line in once its wait was answered or ran
// out of time: the library's answer, or failed with "Sin respuesta de la
// central" when the registrar never answered. (A superseded wait leaves the
// line to the newer operation and ends nothing.)
RegistrationState registerResult(const RegistrationWait::Outcome& outcome);

// The error a register fails with when its result is not registered, given the
// protocol code the library keeps for the line (none, or 0, when it has none):
//   401 and 403 read "Usuario o contraseña incorrectos";
//   otherwise the result's message, else "No se pudo registrar".
// The code is the library's; 408 when it has none and the registrar never
// answered.
SipException registerFailure(std::optional<int> protocolCode, const RegistrationState& result);

}  // namespace tavrin
