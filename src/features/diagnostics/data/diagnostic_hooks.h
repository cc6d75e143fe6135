#pragma once
// Sends the platform's debug lines into the diagnostic log under "App" and
// unhandled errors under "Error". The entry installs this first thing.
namespace tavrin {

void routeOutputToDiagnosticLog();

}  // namespace tavrin
