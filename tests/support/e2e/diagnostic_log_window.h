#pragma once
// The real program's diagnostic log, read as an operator reads it: "Ajustes",
// "Estado de la app", "Ver log", and the text of "Log de diagnóstico". The
// program writes its debug lines there and nowhere else (not to its standard
// output or error), so this is where a test looks for them.
#include <atspi/atspi.h>

#include <optional>
#include <string>

#include "tests/support/e2e/accessibility_session.h"
#include "tests/support/peer_process.h"

namespace testing_support {

// Opens the log from the settings section and gives its text once it holds
// `expected` (or, after timeoutMs, whatever it holds); none when the screen
// could not be reached.
inline std::optional<std::string> diagnosticLogText(const AccessibleNode& app,
                                                    const std::string& expected = "",
                                                    int timeoutMs = 10000) {
  // The settings' first screen: the section opened, then back through
  // whatever screens of it are open.
  const bool atSettings = waitUntil(
      [&] {
        if (auto back = app.findFresh("Volver (Alt+←)", "push button")) {
          back->activate();
          return false;
        }
        // Its last tile, maybe scrolled out of view.
        if (app.find("Estado de la app", "push button", false)) return true;
        for (const char* role : {"push button", "toggle button"}) {
          if (auto settings = app.findFresh("Ajustes", role)) {
            settings->activate();
            break;
          }
        }
        return false;
      },
      timeoutMs, 300);
  if (!atSettings) return std::nullopt;
  if (!pressNamed(app, "Estado de la app", "push button", timeoutMs)) return std::nullopt;
  if (!pressNamed(app, "Ver log", "push button", timeoutMs)) return std::nullopt;
  std::string text;
  const bool read = waitUntil(
      [&] {
        auto log = app.findFresh("Log de diagnóstico", "text");
        if (!log) return false;
        text = log->text();
        return !text.empty() && text.find(expected) != std::string::npos;
      },
      timeoutMs, 100);
  if (!read && text.empty()) return std::nullopt;
  return text;
}

}  // namespace testing_support
