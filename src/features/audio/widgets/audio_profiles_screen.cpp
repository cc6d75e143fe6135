#include "src/features/audio/widgets/audio_profiles_screen.h"

#include <utility>

#include "src/features/audio/data/audio_settings_notifier.h"
#include "src/features/audio/widgets/audio_icons.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_button_style.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"

namespace tavrin {
namespace {

constexpr int kProfilesMaxWidth = 760;

void smallProfileText(Gtk::Label& label) {
  label.get_style_context()->add_class("dim-label");
  label.set_line_wrap(true);
  label.set_xalign(0);
  auto attrs = Pango::AttrList();
  auto scale = Pango::Attribute::create_attr_scale(0.86);
  attrs.insert(scale);
  label.set_attributes(attrs);
}

// An entry of the list: the name, and a second line in small type.
Gtk::Widget* entry(const std::string& title, const std::string& detail) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* name = Gtk::make_managed<Gtk::Label>(title);
  name->set_xalign(0);
  auto* second = Gtk::make_managed<Gtk::Label>(detail);
  smallProfileText(*second);
  box->pack_start(*name, false, false);
  box->pack_start(*second, false, false);
  box->set_margin_top(6);
  box->set_margin_bottom(6);
  return box;
}

}  // namespace

AudioProfilesScreen::AudioProfilesScreen(
    platform::state::Container& container,
    std::function<void(std::optional<AudioProfile>)> openEditor)
    : scope_(container),
      openEditor_(std::move(openEditor)),
      profile_(container, CascadeLevel::global, std::nullopt),
      ringtone_(container, CascadeLevel::global, std::nullopt) {
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  column_.set_margin_start(20);
  column_.set_margin_end(20);
  column_.set_margin_top(16);
  column_.set_margin_bottom(20);
  bin_.setMaxWidth(kProfilesMaxWidth);
  bin_.set_halign(Gtk::ALIGN_START);
  bin_.add(column_);
  add(bin_);

  help_.set_text(
      "Qué micrófono, qué salida y dónde suena el timbre, y qué timbre suena. Cada línea usa el "
      "perfil y el timbre que tenga asignados; si no tiene, los de su central, y si tampoco, los "
      "generales. Se asignan en la edición de la cuenta o de la central; el timbre de un contacto "
      "de la agenda gana sobre todos.");
  smallProfileText(help_);
  column_.pack_start(help_, false, false);
  column_.pack_start(profile_, false, false);
  column_.pack_start(ringtone_, false, false);

  auto* newBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  newBox->pack_start(*Gtk::make_managed<VelkiraIconView>(AudioIcons::add, 20), false, false);
  newBox->pack_start(*Gtk::make_managed<Gtk::Label>("Nuevo perfil"), false, false);
  newProfile_.add(*newBox);
  VelkiraAccessible::setName(newProfile_, "Nuevo perfil");
  applyButtonStyle(newProfile_, VelkiraButtonStyle::filled);
  newProfile_.set_halign(Gtk::ALIGN_START);
  newProfile_.signal_clicked().connect([this] {
    if (openEditor_) openEditor_(std::nullopt);
  });
  column_.pack_start(newProfile_, false, false);
  column_.pack_start(list_, false, false);

  scope_.watch(audioSettingsProvider, [this](const AudioSettings&) { showProfiles(); });
}

AudioProfilesScreen::~AudioProfilesScreen() = default;

void AudioProfilesScreen::showProfiles() {
  const AudioSettings& s = scope_.container().read(audioSettingsProvider);
  // Everything an entry shows: a renamed profile is shown by its new name.
  std::string key;
  for (const AudioProfile& p : s.profiles) {
    key += p.id + "\t" + p.name + "\t" + profileListLine(s, p) + "\n";
  }
  if (key == profileKey_) return;
  profileKey_ = key;

  for (const auto& row : rows_) list_.remove(*row);
  rows_.clear();
  auto automatic = std::make_unique<Gtk::Box>();
  automatic->pack_start(
      *entry(kAutoProfileName, "Todo del sistema: cambia solo al conectar unos auriculares"), true,
      true);
  automatic->set_margin_start(12);
  list_.pack_start(*automatic, false, false);
  rows_.push_back(std::move(automatic));
  for (const AudioProfile& p : s.profiles) {
    auto button = std::make_unique<Gtk::Button>();
    button->add(*entry(p.name, profileListLine(s, p)));
    button->set_relief(Gtk::RELIEF_NONE);
    VelkiraAccessible::setName(*button, p.name);
    button->signal_clicked().connect([this, p] {
      if (openEditor_) openEditor_(p);
    });
    list_.pack_start(*button, false, false);
    rows_.push_back(std::move(button));
  }
  list_.show_all();
}

}  // namespace tavrin
