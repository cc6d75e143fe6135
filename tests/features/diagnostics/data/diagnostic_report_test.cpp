// The diagnostic report: its layout from its parts, the engine's log files of
// the session, the export file's name.
#include "src/features/diagnostics/data/diagnostic_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "src/features/diagnostics/data/session_files_io.h"
#include "tests/support/peer_process.h"
#include "tests/support/test_lines.h"
#include "tests/tavrin_linphone/scoped_env.h"

using namespace tavrin;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using testing_support::line;

namespace {

VelkiraDateTime localAt(int year, int month, int day, int hour, int minute, int second = 0,
                        int milli = 0) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&t);
  return VelkiraDateTime::fromMicrosecondsSinceEpoch(
      static_cast<std::int64_t>(seconds) * 1000000 + milli * 1000, false);
}

std::chrono::system_clock::time_point timeOf(const VelkiraDateTime& at) {
  return std::chrono::system_clock::time_point(
      std::chrono::microseconds(at.microsecondsSinceEpoch()));
}

DiagnosticReportParts sampleParts() {
  DiagnosticReportParts parts;
  parts.version = "2.3.1";
  parts.platform = "linux Linux 6.1.0 #1 SMP";
  parts.sessionStart = localAt(2026, 3, 5, 14, 7, 9, 45);
  parts.exportedAt = localAt(2026, 3, 5, 15, 10, 0, 0);
  parts.entries = {
      DiagnosticEntry{timeOf(localAt(2026, 3, 5, 14, 7, 9, 45)), "App", "Inicio (linux)"},
      DiagnosticEntry{timeOf(localAt(2026, 3, 5, 14, 8, 0, 7)), "SIP", "registrada ana"}};
  return parts;
}

}  // namespace

TEST(DiagnosticReport, LaysOutEverySectionInOrder) {
  DiagnosticReportParts parts = sampleParts();
  parts.plainStorage = true;
  parts.healthLines =
      std::vector<std::string>{"ERROR Audio: No hay micrófono.", "OK Motor SIP: liblinphone listo"};
  parts.accounts = {
      line("a",
           {.user = "ana", .domain = "pbx.example", .port = 5070, .transport = SipTransport::tcp}),
      line("b", {.user = "beto", .domain = "pbx.example"}),
      line("c", {.user = "caro", .domain = "otra", .transport = SipTransport::tls})};
  parts.registrations["a"] = RegistrationState::failed("Sin respuesta de la central");
  parts.registrations["b"] = RegistrationState::registered();
  parts.engineLog = "--- linphone.log\nlinea uno\nlinea dos";

  EXPECT_EQ(composeDiagnosticReport(parts),
            "Tavrin Diduzav: log de diagnóstico\n"
            "Versión: 2.3.1\n"
            "Sistema: linux Linux 6.1.0 #1 SMP\n"
            "Sesión desde: 2026-03-05T14:07:09.045\n"
            "Exportado: 2026-03-05T15:10:00.000\n"
            "Contraseñas: sin cifrar (archivo)\n"
            "\n"
            "== Estado ==\n"
            "ERROR Audio: No hay micrófono.\n"
            "OK Motor SIP: liblinphone listo\n"
            "\n"
            "== Líneas ==\n"
            "ana@pbx.example:5070 tcp · failed (Sin respuesta de la central)\n"
            "beto@pbx.example:5060 udp · registered\n"
            "caro@otra:5060 tls · unregistered\n"
            "\n"
            "== App ==\n"
            "14:07:09.045 [App] Inicio (linux)\n"
            "14:08:00.007 [SIP] registrada ana\n"
            "\n"
            "== liblinphone ==\n"
            "--- linphone.log\nlinea uno\nlinea dos");
}

TEST(DiagnosticReport, WithoutChecksAccountsVersionOrEngineLog) {
  DiagnosticReportParts parts = sampleParts();
  parts.version.reset();
  parts.entries.clear();
  const std::string report = composeDiagnosticReport(parts);
  EXPECT_THAT(report, HasSubstr("Versión: ?\n"));
  EXPECT_THAT(report, HasSubstr("Contraseñas: llavero del sistema\n\n== Líneas ==\n(ninguna)\n\n"
                                "== App ==\n\n== liblinphone ==\n(sin log)\n"));
  EXPECT_THAT(report, Not(HasSubstr("== Estado ==")));
}

TEST(DiagnosticReport, MasksThePasswordsInEverySectionTheEngineLogToo) {
  DiagnosticReportParts parts = sampleParts();
  parts.accounts = {line("a", {.user = "ana"})};
  parts.secrets = {"abc", "clave1234", R"(co"m\illa)"};
  parts.entries.push_back(DiagnosticEntry{timeOf(parts.exportedAt), "App", "probé clave1234"});
  parts.engineLog = "--- linphone.log\nauth passwd=clave1234 abc\n{\"p\":\"co\\\"m\\\\illa\"}\n";
  const std::string report = composeDiagnosticReport(parts);
  EXPECT_THAT(report, Not(HasSubstr("clave1234")));
  EXPECT_THAT(report, Not(HasSubstr("illa")));
  EXPECT_THAT(report, HasSubstr("probé ********\n"));
  EXPECT_THAT(report, HasSubstr("auth passwd=******** abc\n{\"p\":\"********\"}\n"))
      << "a password of three characters is not masked";
}

TEST(DiagnosticReport, KeepsNoDigestValueOfTheAuthenticationHeaders) {
  DiagnosticReportParts parts = sampleParts();
  parts.entries.push_back(DiagnosticEntry{
      timeOf(parts.exportedAt), "SIP",
      "proxy-authorization: Digest nonce=\"n0nceApp\",response=\"r3spApp\""});
  parts.engineLog =
      "--- linphone1.log\n"
      "2026-03-05 14:08:00:007 message: REGISTER sip:pbx.example SIP/2.0\r\n"
      "Authorization: Digest realm=\"asterisk\", nonce=\"6f1a9bNonce\", "
      "algorithm=MD5, username=\"ana\", uri=\"sip:pbx.example\", "
      "response=\"9c2d4eResp\", cnonce=\"c1ientNonce\", nc=00000001, qop=auth\r\n"
      "WWW-Authenticate: Digest realm=\"asterisk\",nonce=\"chaLLengeNonce\"\r\n"
      "PROXY-AUTHORIZATION: Digest username=\"beto\", nonce=bareNonce, response=bareResp\r\n"
      "Via: SIP/2.0/UDP 10.0.0.5;branch=z9hG4bK;nonce=notAHeaderValue\n";
  const std::string report = composeDiagnosticReport(parts);
  for (const char* value : {"n0nceApp", "r3spApp", "6f1a9bNonce", "9c2d4eResp", "c1ientNonce",
                            "chaLLengeNonce", "bareNonce", "bareResp"}) {
    EXPECT_THAT(report, Not(HasSubstr(value))) << value;
  }
  // What tells the line and the challenge apart stays readable.
  EXPECT_THAT(report, HasSubstr("Authorization: Digest realm=\"asterisk\", nonce=\"********\", "
                                "algorithm=MD5, username=\"ana\", uri=\"sip:pbx.example\", "
                                "response=\"********\", cnonce=\"********\", nc=00000001, "
                                "qop=auth\r\n"));
  EXPECT_THAT(report, HasSubstr("username=\"beto\", nonce=********, response=********\r\n"));
  EXPECT_THAT(report, HasSubstr("nonce=notAHeaderValue")) << "only the authentication headers";
}

TEST(EngineLog, EveryLinphoneFileNewestPathFirstEachAfterItsHeader) {
  testing_support::TempDir dir;
  std::ofstream(dir.file("linphone.log")) << "actual\n";
  std::ofstream(dir.file("linphone1.log")) << "rotado sin salto";
  std::ofstream(dir.file("otro.txt")) << "no va";
  std::filesystem::create_directory(dir.file("linphone-dir"));
  std::ofstream(dir.file("roto-linphone.log"), std::ios::binary) << "a\xff"
                                                                    "b\n";

  EXPECT_EQ(readEngineLog(dir.path()),
            "--- roto-linphone.log\na\xEF\xBF\xBD"
            "b\n"
            "--- linphone1.log\nrotado sin salto"
            "--- linphone.log\nactual\n");
}

TEST(EngineLog, NothingWithoutTheDirectoryOrItsFiles) {
  testing_support::TempDir dir;
  EXPECT_EQ(readEngineLog(dir.file("no-existe")), std::nullopt);
  std::ofstream(dir.file("app.log")) << "x";
  EXPECT_EQ(readEngineLog(dir.path()), std::nullopt);
}

TEST(EngineLog, IsReadFromTheSessionLogDirectory) {
  testing_support::TempDir home;
  ScopedEnv state("XDG_STATE_HOME", home.path());
  std::filesystem::create_directories(home.file("tavrin_connect"));
  std::ofstream(home.file("tavrin_connect/linphone.log")) << "de esta sesión\n";
  EXPECT_EQ(readEngineLog(), "--- linphone.log\nde esta sesión\n");
  const std::string report = buildDiagnosticReport({}, std::nullopt, false, {}, {});
  EXPECT_THAT(report, HasSubstr("== liblinphone ==\n--- linphone.log\nde esta sesión\n"));
  EXPECT_THAT(report, HasSubstr("Sistema: " + platformDescription() + "\n"));
}

TEST(DiagnosticReport, PlatformNamesLinuxAndTheKernel) {
  EXPECT_THAT(platformDescription(), StartsWith("linux Linux "));
}

TEST(DiagnosticFileName, StampsTheLocalDateAndTimeWithLeadingZeros) {
  EXPECT_EQ(diagnosticFileName(localAt(2026, 1, 7, 9, 5, 59)),
            "tavrin-connect-diagnostico-20260107-0905.txt");
  EXPECT_EQ(diagnosticFileName(localAt(2026, 12, 31, 23, 59)),
            "tavrin-connect-diagnostico-20261231-2359.txt");
}
