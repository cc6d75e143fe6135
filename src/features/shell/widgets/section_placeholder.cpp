#include "src/features/shell/widgets/section_placeholder.h"

namespace tavrin {

SectionPlaceholder::SectionPlaceholder(std::string title)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), title_(std::move(title)) {
  get_style_context()->add_class("tavrin-section-placeholder");
  set_valign(Gtk::ALIGN_CENTER);
  set_halign(Gtk::ALIGN_CENTER);
  set_margin_start(24);
  set_margin_end(24);
  heading_.set_text(title_);
  heading_.get_style_context()->add_class("velkira-text-title-large");
  text_.set_text(kText);
  text_.set_line_wrap(true);
  text_.set_justify(Gtk::JUSTIFY_CENTER);
  text_.set_max_width_chars(40);
  text_.get_style_context()->add_class("velkira-text-body-medium");
  pack_start(heading_, false, false);
  pack_start(text_, false, false);
  show_all();
}

}  // namespace tavrin
