// The status screen's and the log screen's decisions, without a display.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "src/features/diagnostics/presentation/diagnostic_log_view.h"
#include "src/features/diagnostics/presentation/health_screen.h"

using namespace tavrin;
using ::testing::ElementsAre;

namespace {

HealthChecksState readyWith(std::vector<HealthCheck> checks) {
  HealthChecksState state;
  state.phase = HealthChecksState::Phase::ready;
  state.checks = std::move(checks);
  return state;
}

}  // namespace

TEST(HealthScreenView, SummaryAndCardsFollowTheComputation) {
  HealthChecksState computing;
  EXPECT_EQ(healthScreenView(computing), (HealthScreenView{"Revisando...", false, {}}));
  computing.previousSummary = "1 cosa para revisar";
  EXPECT_EQ(healthScreenView(computing).summary, "1 cosa para revisar");
  EXPECT_FALSE(healthScreenView(computing).showsCards);

  HealthChecksState failed;
  failed.phase = HealthChecksState::Phase::failed;
  failed.error = "se cortó";
  EXPECT_EQ(healthScreenView(failed),
            (HealthScreenView{"No se pudo revisar: se cortó", false, {}}));

  const HealthScreenView ready = healthScreenView(readyWith(
      {{"Audio", HealthLevel::error, "No hay micrófono.", "Conectá uno.", HealthAction::audio},
       {"Motor SIP", HealthLevel::ok, "liblinphone listo"}}));
  EXPECT_EQ(ready.summary, "1 cosa para revisar");
  ASSERT_TRUE(ready.showsCards);
  EXPECT_EQ(ready.cards[0],
            (HealthCardView{"Audio", HealthLevel::error, "No anda", "No hay micrófono.",
                            "Cómo solucionarlo: Conectá uno.", HealthAction::audio, "Ver audio"}));
  EXPECT_EQ(ready.cards[1],
            (HealthCardView{"Motor SIP", HealthLevel::ok, "Bien", "liblinphone listo"}));
}

TEST(HealthScreenView, SessionLogCardCountsTheEntries) {
  EXPECT_EQ(sessionLogCardText(42),
            "42 eventos desde que se abrió la app. Se borra al cerrarla. Al exportar van este "
            "estado, las líneas, el log y los mensajes SIP, sin contraseñas.");
}

TEST(DiagnosticLogView, NewestLineFirstInTextForm) {
  const auto t0 = std::chrono::system_clock::now();
  const std::vector<DiagnosticEntry> entries{{t0, "App", "uno"},
                                             {t0 + std::chrono::milliseconds(5), "SIP", "dos"}};
  const auto lines = diagnosticLogLines(entries);
  EXPECT_THAT(lines, ElementsAre(entries[1].toString(), entries[0].toString()));
  EXPECT_TRUE(diagnosticLogLines({}).empty());
}

TEST(DiagnosticLogView, ShowsNoDigestValue) {
  const auto t0 = std::chrono::system_clock::now();
  const std::vector<DiagnosticEntry> entries{
      {t0, "SIP", "Authorization: Digest username=\"ana\", nonce=\"abcNonce\", response=\"f00d\""}};
  const auto lines = diagnosticLogLines(entries);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], ::testing::Not(::testing::HasSubstr("abcNonce")));
  EXPECT_THAT(lines[0], ::testing::Not(::testing::HasSubstr("f00d")));
  EXPECT_THAT(lines[0], ::testing::HasSubstr("username=\"ana\", nonce=\"********\""));
}
