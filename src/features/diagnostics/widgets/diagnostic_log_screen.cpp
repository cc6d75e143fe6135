#include "src/features/diagnostics/widgets/diagnostic_log_screen.h"

#include "src/features/diagnostics/data/diagnostic_log.h"
#include "src/features/diagnostics/presentation/diagnostic_log_view.h"
#include "src/features/diagnostics/presentation/health_screen.h"
#include "src/features/diagnostics/widgets/diagnostic_report_actions.h"
#include "src/features/diagnostics/widgets/diagnostics_styles.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_button_style.h"

namespace tavrin {

DiagnosticLogScreen::DiagnosticLogScreen(platform::state::Container& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      buttons_(Gtk::ORIENTATION_HORIZONTAL, 8),
      scope_(container) {
  useDiagnosticsStyles();
  get_style_context()->add_class("tavrin-diagnostic-log-screen");
  set_margin_start(24);
  set_margin_end(24);
  set_margin_top(16);
  set_margin_bottom(16);

  intro_.set_text(kDiagnosticLogIntro);
  intro_.set_line_wrap(true);
  intro_.set_xalign(0);
  intro_.get_style_context()->add_class("velkira-text-body-medium");
  intro_.get_style_context()->add_class("tavrin-diag-muted");
  pack_start(intro_, false, false);

  export_.set_label(kExportButton);
  copy_.set_label(kCopyButton);
  applyButtonStyle(export_, VelkiraButtonStyle::filled);
  applyButtonStyle(copy_, VelkiraButtonStyle::outlined);
  VelkiraAccessible::setName(export_, kExportButton);
  VelkiraAccessible::setName(copy_, kCopyButton);
  buttons_.pack_start(export_, false, false);
  buttons_.pack_start(copy_, false, false);
  buttons_.set_margin_top(12);
  pack_start(buttons_, false, false);

  divider_.get_style_context()->add_class("velkira-divider");
  divider_.set_margin_top(16);
  divider_.set_margin_bottom(16);
  pack_start(divider_, false, false);

  empty_.set_text(kDiagnosticLogEmpty);
  empty_.set_no_show_all(true);
  empty_.set_vexpand(true);
  empty_.set_valign(Gtk::ALIGN_CENTER);
  empty_.get_style_context()->add_class("velkira-text-body-large");
  empty_.get_style_context()->add_class("tavrin-diag-muted");
  pack_start(empty_, true, true);

  lines_.set_editable(false);
  lines_.set_cursor_visible(false);
  lines_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  lines_.set_left_margin(12);
  lines_.set_right_margin(12);
  lines_.set_top_margin(8);
  lines_.set_bottom_margin(8);
  lines_.get_style_context()->add_class("tavrin-diag-mono");
  lines_.get_style_context()->add_class("velkira-text-body-small");
  lines_.get_style_context()->add_class("tavrin-diag-log");
  VelkiraAccessible::setName(lines_, kDiagnosticLogTitle);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.get_style_context()->add_class("tavrin-diag-log-frame");
  scroller_.add(lines_);
  scroller_.set_no_show_all(true);
  scroller_.set_vexpand(true);
  lines_.show();
  pack_start(scroller_, true, true);

  export_.signal_clicked().connect(
      [this] { platform::detach(exportDiagnostics(*this, scope_.container(), scope_.token())); });
  copy_.signal_clicked().connect(
      [this] { platform::detach(copyDiagnostics(*this, scope_.container(), scope_.token())); });

  scope_.keep(DiagnosticLog::instance().addListener(scope_.guard([this] { showEntries(); })));
  showEntries();
  show_all_children();
}

std::string DiagnosticLogScreen::stackTitle() const {
  return kDiagnosticLogTitle;
}

void DiagnosticLogScreen::showEntries() {
  const std::vector<std::string> lines = diagnosticLogLines(DiagnosticLog::instance().entries());
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) text += '\n';
    text += lines[i];
  }
  lines_.get_buffer()->set_text(text);
  empty_.set_visible(lines.empty());
  scroller_.set_visible(!lines.empty());
}

std::string DiagnosticLogScreen::shownText() const {
  return lines_.get_buffer()->get_text();
}

bool DiagnosticLogScreen::showsEmptyNotice() const {
  return empty_.get_visible();
}

}  // namespace tavrin
