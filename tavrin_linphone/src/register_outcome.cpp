#include "tavrin_linphone/src/register_outcome.h"

#include <string>

namespace tavrin {

namespace {

constexpr const char* kNoAnswerMessage = "Sin respuesta de la central";
constexpr const char* kBadCredentialsMessage = "Usuario o contraseña incorrectos";

}  // namespace

RegistrationState registerResult(const RegistrationWait::Outcome& outcome) {
  if (outcome.kind == RegistrationWait::Outcome::Kind::timedOut) {
    return RegistrationState::failed(kNoAnswerMessage);
  }
  return outcome.state;
}

SipException registerFailure(std::optional<int> protocolCode, const RegistrationState& result) {
  if (protocolCode == 0) protocolCode.reset();
  std::string message = "No se pudo registrar";
  if (protocolCode == 401 || protocolCode == 403) {
    message = kBadCredentialsMessage;
  } else if (result.message && !result.message->empty()) {
    message = *result.message;
  }
  std::optional<int> code = protocolCode;
  if (!code && result.message == kNoAnswerMessage) code = 408;
  return SipException(message, code);
}

}  // namespace tavrin
