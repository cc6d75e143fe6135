#include "src/features/lines/widgets/tag_lines_screen.h"

#include <utility>

#include "platform/async/main_context.h"
#include "src/features/lines/widgets/line_icons.h"
#include "velkira/src/ui/navigation/velkira_nav.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_button_style.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"

namespace tavrin {

TagLinesScreen::TagLinesScreen(int count, std::vector<std::string> tags,
                               std::function<void(const std::string& tag)> onSubmit)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), count_(count), submit_(std::move(onSubmit)) {
  set_margin_start(16);
  set_margin_end(16);
  set_margin_top(16);
  set_margin_bottom(16);

  fieldLabel_.set_text(TagLinesScreenModel::kFieldLabel);
  fieldLabel_.set_xalign(0);
  fieldLabel_.get_style_context()->add_class("velkira-text-label-large");
  fieldLabel_.set_mnemonic_widget(field_);
  field_.set_placeholder_text(TagLinesScreenModel::kHint);
  field_.set_hexpand(true);
  VelkiraAccessible::setName(field_, TagLinesScreenModel::kFieldLabel);
  field_.signal_changed().connect(
      [this] { showEnabled(TagLinesScreenModel::tagOf(field_.get_text()).has_value()); });
  field_.signal_activate().connect([this] { submit(); });
  // Focused as soon as the operator sees it, so the tag can be typed at once.
  // After the step that shows it: the stack moves the focus while it pushes.
  field_.signal_map().connect([this] {
    platform::scheduleMicrotask([alive = std::weak_ptr<int>(alive_), this] {
      if (!alive.expired() && field_.get_mapped()) field_.grab_focus();
    });
  });
  pack_start(fieldLabel_, false, false);
  pack_start(field_, false, false);

  chips_.set_selection_mode(Gtk::SELECTION_NONE);
  chips_.set_column_spacing(6);
  chips_.set_row_spacing(6);
  chips_.set_max_children_per_line(30);
  chips_.set_margin_top(4);
  for (const std::string& tag : tags) {
    auto chip = std::make_unique<Gtk::Button>(tag);
    chip->get_style_context()->add_class("velkira-chip");
    chip->set_image(*Gtk::make_managed<VelkiraIconView>(VelkiraIcon{line_icons::kTag}, 16));
    chip->set_always_show_image(true);
    VelkiraAccessible::setName(*chip, "Etiqueta " + tag);
    chip->signal_clicked().connect([this, tag] {
      field_.set_text(tag);
      field_.set_position(-1);
    });
    chips_.add(*chip);
    chipButtons_.push_back(std::move(chip));
  }
  if (!tags.empty()) pack_start(chips_, false, false);

  auto* addBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  addBox->pack_start(*Gtk::make_managed<VelkiraIconView>(VelkiraIcon{line_icons::kTag}, 18), false,
                     false);
  addBox->pack_start(*Gtk::make_managed<Gtk::Label>(TagLinesScreenModel::kSubmit), false, false);
  add_.add(*addBox);
  applyButtonStyle(add_, VelkiraButtonStyle::filled);
  VelkiraAccessible::setName(add_, TagLinesScreenModel::kSubmit);
  add_.set_halign(Gtk::ALIGN_START);
  add_.set_margin_top(12);
  showEnabled(false);
  add_.signal_clicked().connect([this] { submit(); });
  pack_start(add_, false, false);
  show_all();
}

TagLinesScreen::~TagLinesScreen() = default;

void TagLinesScreen::showEnabled(bool enabled) {
  add_.set_sensitive(enabled);
}

void TagLinesScreen::submit() {
  const std::optional<std::string> tag = TagLinesScreenModel::tagOf(field_.get_text());
  if (!tag || submitted_) return;
  submitted_ = true;
  if (submit_) submit_(*tag);
  // Not from inside the button's own signal: the stack may drop this screen.
  platform::scheduleMicrotask([alive = std::weak_ptr<int>(alive_), this] {
    if (!alive.expired()) VelkiraNav::pop(*this);
  });
}

}  // namespace tavrin
