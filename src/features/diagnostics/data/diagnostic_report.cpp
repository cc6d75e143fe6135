#include "src/features/diagnostics/data/diagnostic_report.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "src/features/diagnostics/data/secret_redaction.h"
#include "src/features/diagnostics/data/session_files_io.h"
#include "velkira/src/data/velkira_framework_link.h"

namespace tavrin {

namespace {

VelkiraDateTime localTimeOf(std::chrono::system_clock::time_point t) {
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
  return VelkiraDateTime::fromMicrosecondsSinceEpoch(micros, false);
}

}  // namespace

std::string reportLineOf(const SipAccount& account,
                         const OrderedMap<RegistrationState>& registrations) {
  RegistrationState state;
  if (const auto it = registrations.find(account.id); it != registrations.end()) {
    state = it->second;
  }
  std::string line = account.username + "@" + account.domain + ":" + std::to_string(account.port) +
                     " " + nameOf(account.transport) + " · " + nameOf(state.status);
  if (state.message) line += " (" + *state.message + ")";
  return line;
}

std::string composeDiagnosticReport(const DiagnosticReportParts& parts) {
  std::string out;
  auto line = [&out](const std::string& text) {
    out += text;
    out += '\n';
  };
  line("Tavrin Diduzav: log de diagnóstico");
  line("Versión: " + parts.version.value_or("?"));
  line("Sistema: " + parts.platform);
  line("Sesión desde: " + parts.sessionStart.toIso8601String());
  line("Exportado: " + parts.exportedAt.toIso8601String());
  line(std::string("Contraseñas: ") +
       (parts.plainStorage ? "sin cifrar (archivo)" : "llavero del sistema"));
  line("");
  if (parts.healthLines) {
    line("== Estado ==");
    for (const std::string& health : *parts.healthLines) line(health);
    line("");
  }
  line("== Líneas ==");
  if (parts.accounts.empty()) line("(ninguna)");
  for (const SipAccount& account : parts.accounts) {
    line(reportLineOf(account, parts.registrations));
  }
  line("");
  line("== App ==");
  for (const DiagnosticEntry& entry : parts.entries) line(entry.toString());
  line("");
  line("== liblinphone ==");
  if (parts.engineLog) {
    out += *parts.engineLog;
  } else {
    line("(sin log)");
  }
  return redactSecrets(redactDigestCredentials(out), parts.secrets);
}

std::optional<std::string> configuredVersionText() {
  try {
    if (!VelkiraFrameworkLink::isInitialized()) return std::nullopt;
    const auto& version = VelkiraFrameworkLink::config().branding.versionText;
    if (!version || version->empty()) return std::nullopt;
    return version;
  } catch (...) {
    return std::nullopt;
  }
}

std::string buildDiagnosticReport(std::vector<SipAccount> accounts,
                                  std::optional<std::vector<std::string>> healthLines,
                                  bool plainStorage, OrderedMap<RegistrationState> registrations,
                                  std::vector<std::string> secrets) {
  DiagnosticReportParts parts;
  parts.accounts = std::move(accounts);
  parts.healthLines = std::move(healthLines);
  parts.plainStorage = plainStorage;
  parts.registrations.insert(registrations.begin(), registrations.end());
  parts.secrets = std::move(secrets);
  parts.version = configuredVersionText();
  parts.platform = platformDescription();
  parts.sessionStart = localTimeOf(DiagnosticLog::instance().startedAt());
  parts.exportedAt = VelkiraDateTime::now();
  parts.entries = DiagnosticLog::instance().entries();
  parts.engineLog = readEngineLog();
  return composeDiagnosticReport(parts);
}

std::string diagnosticFileName(const VelkiraDateTime& at) {
  const std::time_t seconds = static_cast<std::time_t>(at.microsecondsSinceEpoch() / 1000000 -
                                                       (at.microsecondsSinceEpoch() < 0 ? 1 : 0));
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
  return std::string("tavrin-connect-diagnostico-") + stamp + ".txt";
}

}  // namespace tavrin
