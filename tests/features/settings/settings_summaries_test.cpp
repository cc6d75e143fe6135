// The settings screen's second lines: counts, plurals and the fixed lines for
// empty and failed states.
#include <gtest/gtest.h>

#include "src/features/settings/presentation/settings_summaries.h"

namespace tavrin {
namespace {

namespace s = settings_summaries;

// The two nouns take their plural separately: 3 accounts and 1 central give "3 cuentas en 1
// central", and a count of 0 centrals takes the plural. With no accounts the fixed line wins
// whatever the centrals, as {0, 3} shows.
TEST(SettingsSummaries, AccountsCountAccountsAndCentrals) {
  const struct {
    int accounts, centrals;
    const char* expected;
  } cases[] = {
      {0, 0, "Todavía no hay cuentas"},   {0, 3, "Todavía no hay cuentas"},
      {1, 0, "1 cuenta en 0 centrales"},  {3, 1, "3 cuentas en 1 central"},
      {2, 2, "2 cuentas en 2 centrales"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(s::accounts(c.accounts, c.centrals), c.expected) << c.accounts << "/" << c.centrals;
  }
}

// The general greeting is found by its id, not by its place: "gr-2" picks the second of two. An id
// that matches no greeting, such as "gr-9", reads the same as no id at all, so a deleted greeting
// cannot leave a blank name.
TEST(SettingsSummaries, GreetingsNameTheGeneralOneOnlyWhenItExists) {
  const Greeting a{"gr-1", "Fuera de horario", "/a.wav", {}};
  const Greeting b{"gr-2", "Feriado", "/b.wav", {}};
  const struct {
    const char* name;
    GreetingLibrary library;
    const char* expected;
  } cases[] = {
      {"none", {}, "Lo que escucha quien llama cuando atiende el contestador"},
      {"one, general", {{a}, "gr-1"}, "1 grabación · general: Fuera de horario"},
      {"two, general second", {{a, b}, "gr-2"}, "2 grabaciones · general: Feriado"},
      {"no general", {{a, b}, std::nullopt}, "2 grabaciones, sin general"},
      {"general names a deleted one", {{a}, "gr-9"}, "1 grabación, sin general"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(s::greetings(c.library), c.expected) << c.name;
  }
}

// The set is written as edit, call, doNotDisturb and comes out as call, doNotDisturb, edit. The
// empty set has its own fixed line.
TEST(SettingsSummaries, LineActionsFollowTheDeclarationOrder) {
  EXPECT_EQ(s::lineActions({}), "Todas en el menú ⋮");
  // A set's order is not the point: the labels come in the actions' own order.
  EXPECT_EQ(s::lineActions({LineAction::edit, LineAction::call, LineAction::doNotDisturb}),
            "En la fila: Llamar desde esta línea, No molestar, Editar");
}

// Sets just the id, which the assignment refers to, and the name, which the summary shows; the
// other fields keep their defaults.
AudioProfile profile(const char* id, const char* name) {
  AudioProfile p;
  p.id = id;
  p.name = name;
  return p;
}

// The count is left out when there are no profiles, and an empty ringtone cascade still gives a
// named ringtone.
TEST(SettingsSummaries, AudioNamesTheGlobalProfileTheCountAndTheRingtone) {
  AudioSettings none;
  EXPECT_EQ(s::audio(none, {}), "General: Automático · Timbre: Notas optimistas");

  AudioSettings two;
  two.profiles = {profile("ap-1", "Auriculares"), profile("ap-2", "Parlantes")};
  // The assignment holds an id, so "ap-2" has to be looked up among the profiles to give
  // "Parlantes".
  two.assignment = Cascade<std::string>(std::string("ap-2"), {}, {});
  EXPECT_EQ(s::audio(two, {}), "General: Parlantes · 2 perfiles · Timbre: Notas optimistas");

  AudioSettings one;
  one.profiles = {profile("ap-1", "Auriculares")};
  one.assignment = Cascade<std::string>(std::string("ap-gone"), {}, {});
  const RingtoneCascade ring(std::string("/home/op/timbres/campana.wav"), {}, {});
  // The missing profile changes the name alone: the one stored profile is still counted. The
  // ringtone's part is built with ringtoneLabel, so this test does not fix how a path becomes a
  // label.
  EXPECT_EQ(s::audio(one, ring),
            "General: Automático · 1 perfil · Timbre: " + ringtoneLabel(*ring.global()))
      << "an unknown global profile falls back to the built-in one";
}

TEST(SettingsSummaries, HealthLineFollowsThePhase) {
  // A default-constructed state already counts as computing, so no phase is set here.
  HealthChecksState computing;
  EXPECT_EQ(s::health(computing), "Revisando...");
  HealthChecksState failed;
  failed.phase = HealthChecksState::Phase::failed;
  EXPECT_EQ(s::health(failed), "Qué no anda, cómo solucionarlo y el log para exportar");
  HealthChecksState ready;
  ready.phase = HealthChecksState::Phase::ready;
  EXPECT_EQ(s::health(ready), healthSummary({}) + " · log de la sesión para exportar");
}

// An absent or unknown status reads like enabled: the warning needs a definite report that
// notifications are not shown.
TEST(SettingsSummaries, NotificationsWarnOnlyWhenTheDesktopHidesThem) {
  using St = VelkiraOsNotificationStatus;
  const struct {
    std::optional<St> status;
    const char* text;
    bool warning;
  } cases[] = {
      {std::nullopt, "Llamadas entrantes y estado de la cuenta", false},
      {St::enabled, "Llamadas entrantes y estado de la cuenta", false},
      {St::unknown, "Llamadas entrantes y estado de la cuenta", false},
      {St::blocked, "El sistema las tiene bloqueadas: tocá para ver cómo activarlas", true},
      {St::silenced, "El sistema no las muestra en pantalla: tocá para ver cómo activarlas", true},
      {St::noService, "No hay servicio de notificaciones: tocá para ver cómo activarlas", true},
  };
  for (const auto& c : cases) {
    const auto line = s::notifications(c.status);
    EXPECT_EQ(line.text, c.text);
    EXPECT_EQ(line.warning, c.warning) << c.text;
  }
}

TEST(SettingsSummaries, JitterBufferMarksTheDefault) {
  EXPECT_EQ(s::jitterBufferLabel(60), "60 ms");
  EXPECT_EQ(s::jitterBufferLabel(120), "120 ms (por defecto)");
  EXPECT_EQ(s::jitterBufferLabel(200), "200 ms");
}

}  // namespace
}  // namespace tavrin
