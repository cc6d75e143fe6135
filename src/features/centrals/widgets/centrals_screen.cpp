#include "src/features/centrals/widgets/centrals_screen.h"

#include <memory>

#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/centrals/widgets/central_list_row.h"
#include "src/features/centrals/widgets/central_screens.h"
#include "velkira/src/ui/navigation/open_subscreen.h"
#include "velkira/src/ui/widgets/velkira_button_style.h"

namespace tavrin {

CentralsScreen::CentralsScreen(platform::state::Container& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(container) {
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_vexpand(true);
  body_.set_margin_start(24);
  body_.set_margin_end(24);
  body_.set_margin_top(16);
  body_.set_margin_bottom(24);
  intro_.set_text(
      "Cada cuenta se registra en una central. Si cambiás los datos de una central, todas sus "
      "cuentas los toman.");
  intro_.set_xalign(0);
  intro_.set_line_wrap(true);
  body_.pack_start(intro_, false, false);
  empty_.set_text("Todavía no hay centrales.");
  empty_.get_style_context()->add_class("dim-label");
  empty_.set_margin_top(24);
  empty_.set_margin_bottom(24);
  empty_.set_no_show_all(true);
  body_.pack_start(empty_, false, false);
  body_.pack_start(list_, false, false);
  applyButtonStyle(add_, VelkiraButtonStyle::filled);
  add_.set_halign(Gtk::ALIGN_START);
  body_.pack_start(add_, false, false);
  width_.add(body_);
  scroller_.add(width_);
  pack_start(scroller_, true, true);
  show_all();

  add_.signal_clicked().connect([this] { open(std::nullopt); });
  scope_.watch(centralsProvider, [this](const auto&) { refresh(); });
  scope_.watch(accountsProvider, [this](const auto&) { refresh(); });
}

void CentralsScreen::refresh() {
  auto& container = scope_.container();
  const auto rows = centralRows(container.read(centralsProvider),
                                container.notifier(accountsProvider).countByCentral());
  if (rows == rows_ && !rowWidgets_.empty()) return;
  rows_ = rows;
  rowWidgets_.clear();
  for (const CentralRowView& row : rows_) {
    auto widget = std::make_unique<CentralListRow>(row.title, row.subtitle,
                                                   [this, id = row.id] { open(id); });
    list_.pack_start(*widget, false, false);
    widget->show_all();
    rowWidgets_.push_back(std::move(widget));
  }
  empty_.set_visible(rows_.empty());
}

void CentralsScreen::open(std::optional<std::string> id) {
  std::optional<Central> central;
  if (id) central = scope_.container().notifier(centralsProvider).byId(id);
  if (id && !central) return;
  openSubscreen(*this, centralEditScreen(scope_.container(), central));
}

}  // namespace tavrin
