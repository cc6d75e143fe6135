// How a register ends: the state it leaves and the error it fails with.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tavrin_linphone/src/register_outcome.h"

using tavrin::registerFailure;
using tavrin::registerResult;
using tavrin::RegistrationState;
using tavrin::RegistrationWait;
using Kind = RegistrationWait::Outcome::Kind;

TEST(RegisterOutcome, AWaitThatRanOutOfTimeFailsWithNoAnswerOtherwiseTheAnswerStands) {
  EXPECT_EQ(registerResult({.kind = Kind::timedOut}),
            RegistrationState::failed("Sin respuesta de la central"));
  EXPECT_EQ(registerResult({.kind = Kind::answered, .state = RegistrationState::registered()}),
            RegistrationState::registered());
  EXPECT_EQ(
      registerResult({.kind = Kind::answered, .state = RegistrationState::failed("486 Busy Here")}),
      RegistrationState::failed("486 Busy Here"));
}

TEST(RegisterOutcome, FailuresAreWordedForTheOperatorWithTheRegistrarsCode) {
  struct Case {
    std::optional<int> code;
    std::optional<std::string> message;
    std::string text;
    std::optional<int> exceptionCode;
  } cases[] = {
      // Refused credentials read the same whatever the registrar's words.
      {401, "401 Unauthorized", "Usuario o contraseña incorrectos", 401},
      {403, "403 Forbidden", "Usuario o contraseña incorrectos", 403},
      {404, "404 Not Found", "404 Not Found", 404},
      {503, std::nullopt, "No se pudo registrar", 503},
      // A registrar that never answered: the request timed out.
      {std::nullopt, "Sin respuesta de la central", "Sin respuesta de la central", 408},
      // Code 0 is no code.
      {0, "Sin respuesta de la central", "Sin respuesta de la central", 408},
      {0, "Error de registro", "Error de registro", std::nullopt},
      {std::nullopt, "", "No se pudo registrar", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const RegistrationState result =
        c.message ? RegistrationState::failed(*c.message) : RegistrationState::unregistered();
    const tavrin::SipException error = registerFailure(c.code, result);
    EXPECT_EQ(error.message(), c.text);
    EXPECT_EQ(error.code(), c.exceptionCode);
  }
}
