#pragma once
// The log screen's texts and its lines: the diagnostic log newest first.
#include <string>
#include <vector>

#include "src/features/diagnostics/data/diagnostic_log.h"

namespace tavrin {

inline constexpr const char* kDiagnosticLogTitle = "Log de diagnóstico";
inline constexpr const char* kDiagnosticLogIntro =
    "Lo que pasó desde que se abrió la app. Se borra al cerrarla. Al exportar se suman el estado "
    "de las líneas y el log SIP, sin contraseñas.";
inline constexpr const char* kDiagnosticLogEmpty = "Todavía no hay nada";

// Each entry's text form, the newest first, digest credentials masked.
std::vector<std::string> diagnosticLogLines(const std::vector<DiagnosticEntry>& entries);

}  // namespace tavrin
