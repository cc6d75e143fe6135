#include "src/features/settings/widgets/settings_tile.h"

#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_icons.h"

namespace tavrin {

SettingsTile::SettingsTile(VelkiraIcon icon, std::string title, Kind kind)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      title_(std::move(title)),
      icon_(icon, 22),
      chevron_(VelkiraIcons::chevronRight, 20) {
  icon_.set_valign(Gtk::ALIGN_CENTER);
  icon_.get_style_context()->add_class("tavrin-settings-icon");
  titleLabel_.set_text(title_);
  titleLabel_.set_xalign(0);
  titleLabel_.set_line_wrap(true);
  titleLabel_.get_style_context()->add_class("velkira-text-title-small");
  subtitle_.set_xalign(0);
  subtitle_.set_line_wrap(true);
  subtitle_.get_style_context()->add_class("velkira-text-body-small");
  subtitle_.get_style_context()->add_class("dim-label");
  subtitle_.set_no_show_all(true);
  texts_.set_valign(Gtk::ALIGN_CENTER);
  texts_.pack_start(titleLabel_, false, false);
  texts_.pack_start(subtitle_, false, false);
  row_.pack_start(icon_, false, false);
  row_.pack_start(texts_, true, true);
  if (kind == Kind::toggle || kind == Kind::info) {
    // Lines up with the tiles, whose button adds its own padding.
    row_.set_margin_top(6);
    row_.set_margin_bottom(6);
    row_.set_margin_start(10);
    row_.set_margin_end(4);
    pack_start(row_, false, false);
  }
  if (kind == Kind::info) {
    // Nothing to press: the control it heads does the work.
  } else if (kind == Kind::toggle) {
    toggle_.set_valign(Gtk::ALIGN_CENTER);
    VelkiraAccessible::setName(toggle_, title_);
    row_.pack_end(toggle_, false, false);
    toggle_.property_active().signal_changed().connect([this] {
      if (!updating_ && toggled_) toggled_(toggle_.get_active());
    });
  } else {
    if (kind == Kind::opens) {
      chevron_.set_valign(Gtk::ALIGN_CENTER);
      row_.pack_end(chevron_, false, false);
    }
    button_.add(row_);
    button_.set_relief(Gtk::RELIEF_NONE);
    VelkiraAccessible::setName(button_, title_);
    pack_start(button_, false, false);
    button_.signal_clicked().connect([this] {
      if (clicked_) clicked_();
    });
  }
}

void SettingsTile::setSubtitle(const std::string& text) {
  subtitle_.set_text(text);
  subtitle_.set_visible(!text.empty());
}

void SettingsTile::setValue(bool on) {
  updating_ = true;
  toggle_.set_active(on);
  updating_ = false;
}

}  // namespace tavrin
