#pragma once
// The diagnostics screens' few style classes, on the screen's stylesheet
// beside the theme's (they use its named colours, so they follow it):
//   tavrin-diag-mono    the monospace family of data texts (log lines)
//   tavrin-diag-muted   the muted text colour
//   tavrin-diag-alert   the theme's error colour (a level that needs care)
//   tavrin-diag-badge   a level's small outlined badge
//   tavrin-diag-log     the log's text area
namespace tavrin {

// Installs them once per process; call before building a screen.
void useDiagnosticsStyles();

}  // namespace tavrin
