#include "src/features/diagnostics/presentation/diagnostic_log_view.h"

#include "src/features/diagnostics/data/secret_redaction.h"

namespace tavrin {

std::vector<std::string> diagnosticLogLines(const std::vector<DiagnosticEntry>& entries) {
  std::vector<std::string> lines;
  lines.reserve(entries.size());
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) lines.push_back(redactDigestCredentials(it->toString()));
  return lines;
}

}  // namespace tavrin
