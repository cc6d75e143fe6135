#pragma once
// The plain-text diagnostic report an operator hands to whoever supports the
// installation: version and system, where the passwords live, the health
// checks, every line with its registration, this run's diagnostic log and the
// engine's own log files. Every saved password is masked (secret_redaction.h)
// before the text leaves this file.
//
//   Tavrin Diduzav: log de diagnóstico
//   Versión: 1.4.0                      ("?" when unknown)
//   Sistema: linux Linux 6.1.0 ...
//   Sesión desde: 2026-03-05T14:07:09.045
//   Exportado: 2026-03-05T15:10:00.000
//   Contraseñas: llavero del sistema    ("sin cifrar (archivo)" for the plain file)
//
//   == Estado ==                        (only when the checks could be evaluated)
//   ERROR Audio: No hay micrófono.
//
//   == Líneas ==
//   ana@pbx.example:5060 udp · failed (Sin respuesta de la central)
//
//   == App ==
//   14:07:09.045 [App] Inicio (linux)
//
//   == liblinphone ==
//   --- linphone.log
//   ...                                 ("(sin log)" when there is none)
#include <optional>
#include <string>
#include <vector>

#include "src/features/diagnostics/data/diagnostic_log.h"
#include "tavrin_sip/src/ordered_map.h"
#include "tavrin_sip/src/registration_state.h"
#include "tavrin_sip/src/sip_account.h"
#include "velkira/src/data/velkira_date_time.h"

namespace tavrin {

// Everything the report is made of, taken from the process by buildDiagnosticReport.
struct DiagnosticReportParts {
  std::vector<SipAccount> accounts;
  // One line per health check; none when they could not be evaluated.
  std::optional<std::vector<std::string>> healthLines;
  bool plainStorage = false;
  OrderedMap<RegistrationState> registrations;
  std::vector<std::string> secrets;
  std::optional<std::string> version;
  std::string platform;
  VelkiraDateTime sessionStart;
  VelkiraDateTime exportedAt;
  std::vector<DiagnosticEntry> entries;
  std::optional<std::string> engineLog;
};

// The report from its parts, redacted.
std::string composeDiagnosticReport(const DiagnosticReportParts& parts);

// The report of this run: the given inputs with the configured version, the
// platform, the diagnostic log's start and entries, the current time and the
// engine's log files (readEngineLog). Redacted.
std::string buildDiagnosticReport(std::vector<SipAccount> accounts,
                                  std::optional<std::vector<std::string>> healthLines,
                                  bool plainStorage, OrderedMap<RegistrationState> registrations,
                                  std::vector<std::string> secrets);

// One line's entry: "user@domain:port transport · status", with " (message)"
// when the registration carries one; a line absent from the map is unregistered.
std::string reportLineOf(const SipAccount& account,
                         const OrderedMap<RegistrationState>& registrations);

// The configured version text (branding), or none before start-up or when none is set.
std::optional<std::string> configuredVersionText();

// "tavrin-connect-diagnostico-YYYYMMDD-HHMM.txt" for that local time.
std::string diagnosticFileName(const VelkiraDateTime& at);

}  // namespace tavrin
