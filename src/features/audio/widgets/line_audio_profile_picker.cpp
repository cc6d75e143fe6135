#include "src/features/audio/widgets/line_audio_profile_picker.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <pangomm/attrlist.h>

#include <memory>
#include <utility>
#include <vector>

#include "src/features/audio/data/audio_settings_notifier.h"
#include "src/features/audio/presentation/audio_profile_texts.h"
#include "src/features/audio/widgets/audio_icons.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_modal.h"

namespace tavrin {
namespace {

void smallType(Gtk::Label& label) {
  label.set_xalign(0);
  label.set_line_wrap(true);
  Pango::AttrList attrs;
  auto scale = Pango::Attribute::create_attr_scale(0.86);
  attrs.insert(scale);
  label.set_attributes(attrs);
}

// The dialog's body: the description and one radio entry per pick. The
// settings were read once, when the dialog opened.
class LineProfilePicker : public Gtk::Box {
 public:
  LineProfilePicker(const LineProfilePicks& picks, const std::string& description,
                    VelkiraModalRoute<std::string> route)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), route_(std::move(route)) {
    set_size_request(kLineAudioProfilePickerWidth, -1);
    auto* about = Gtk::make_managed<Gtk::Label>();
    about->set_text(description);
    smallType(*about);
    about->get_style_context()->add_class("dim-label");
    about->set_margin_bottom(6);
    pack_start(*about, false, false);
    Gtk::RadioButton::Group group;
    filling_ = true;
    for (const ProfilePick& pick : picks.entries) {
      auto* entry = Gtk::make_managed<Gtk::RadioButton>(group);
      auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
      auto* name = Gtk::make_managed<Gtk::Label>();
      name->set_text(pick.label);
      name->set_xalign(0);
      name->set_ellipsize(Pango::ELLIPSIZE_END);
      auto* detail = Gtk::make_managed<Gtk::Label>();
      detail->set_text(pick.detail);
      smallType(*detail);
      detail->get_style_context()->add_class("dim-label");
      texts->pack_start(*name, false, false);
      texts->pack_start(*detail, false, false);
      texts->set_margin_top(4);
      texts->set_margin_bottom(4);
      entry->add(*texts);
      VelkiraAccessible::setName(*entry, pick.label);
      if (pick.value == picks.selected) entry->set_active(true);
      // Clicked, not toggled: picking the entry already selected closes too.
      // The entry a pick deselects is clicked as well, and is left out.
      entry->signal_clicked().connect([this, entry, value = pick.value] {
        if (!filling_ && entry->get_active()) route_.pop(value);
      });
      // The arrow keys only move between the entries: GTK's radio group
      // would select (and so pick) each entry the focus reaches. Enter and
      // Space pick the focused one.
      entry->signal_key_press_event().connect(
          [this, index = entries_.size()](GdkEventKey* key) { return moveFocus(index, key); },
          false);
      entries_.push_back(entry);
      pack_start(*entry, false, false);
    }
    filling_ = false;
    show_all();
  }

 private:
  bool moveFocus(std::size_t from, const GdkEventKey* key) {
    int step = 0;
    switch (key->keyval) {
      case GDK_KEY_Up:
      case GDK_KEY_KP_Up:
      case GDK_KEY_Left:
      case GDK_KEY_KP_Left:
        step = -1;
        break;
      case GDK_KEY_Down:
      case GDK_KEY_KP_Down:
      case GDK_KEY_Right:
      case GDK_KEY_KP_Right:
        step = 1;
        break;
      default:
        return false;
    }
    // Round the list, as GTK's own group goes.
    const std::size_t n = entries_.size();
    entries_[step > 0 ? (from + 1) % n : (from + n - 1) % n]->grab_focus();
    return true;
  }

  VelkiraModalRoute<std::string> route_;
  std::vector<Gtk::RadioButton*> entries_;
  bool filling_ = false;
};

}  // namespace

platform::Task<void> showLineAudioProfilePicker(Gtk::Widget& context,
                                                platform::state::Container& container,
                                                std::optional<std::string> centralId,
                                                std::string accountId, std::string description) {
  const LineProfilePicks picks =
      lineProfilePicks(container.read(audioSettingsProvider), accountId, centralId);
  auto picking = VelkiraModal::showDialog<std::string>(
      context, "Perfil de audio", AudioIcons::headset,
      [picks, description](const VelkiraModalRoute<std::string>& route) -> Gtk::Widget* {
        return Gtk::make_managed<LineProfilePicker>(picks, description, route);
      },
      {{"Cancelar", std::nullopt}});
  const std::optional<std::string> picked = co_await picking;
  if (!picked) co_return;
  // The inherit entry clears the line's own value; any profile, "auto"
  // included, is stored for the line.
  auto assign = container.notifier(audioSettingsProvider)
                    .assign(CascadeLevel::line, accountId,
                            picked->empty() ? std::nullopt : std::optional<std::string>(*picked));
  co_await assign;
}

}  // namespace tavrin
