#include "src/features/audio/widgets/audio_profiles_screen.h"

#include <utility>

#include "src/features/audio/data/audio_settings_notifier.h"
#include "src/features/audio/data/ringtone_settings_notifier.h"
#include "src/features/audio/presentation/audio_profile_editor_model.h"
#include "src/features/audio/presentation/ringtone_import.h"
#include "src/features/audio/widgets/audio_icons.h"
#include "src/features/audio/widgets/ringtone_import_chooser.h"
#include "src/features/call/data/sip_engine_provider.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_button_style.h"
#include "velkira/src/ui/widgets/velkira_form_wheel.h"
#include "velkira/src/ui/widgets/velkira_toast.h"

namespace tavrin {
namespace {

constexpr int kFormMaxWidth = 760;

void small(Gtk::Label& label) {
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
  small(*second);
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
    : scope_(container), openEditor_(std::move(openEditor)) {
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  column_.set_margin_start(20);
  column_.set_margin_end(20);
  column_.set_margin_top(16);
  column_.set_margin_bottom(20);
  bin_.setMaxWidth(kFormMaxWidth);
  bin_.set_halign(Gtk::ALIGN_START);
  bin_.add(column_);
  add(bin_);

  help_.set_text(
      "Qué micrófono, qué salida y dónde suena el timbre, y qué timbre suena. Cada línea usa el "
      "perfil y el timbre que tenga asignados; si no tiene, los de su central, y si tampoco, los "
      "generales. Se asignan en la edición de la cuenta o de la central; el timbre de un contacto "
      "de la agenda gana sobre todos.");
  small(help_);
  column_.pack_start(help_, false, false);

  profileLabel_.set_xalign(0);
  VelkiraAccessible::setName(profile_, "Perfil de audio general");
  VelkiraFormWheel::passToForm(profile_);
  profile_.signal_changed().connect([this] {
    if (filling_) return;
    const std::string id = profile_.get_active_id();
    platform::detach(scope_.container()
                         .notifier(audioSettingsProvider)
                         .assign(CascadeLevel::global, std::nullopt, id));
  });
  auto* profileField = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  profileField->pack_start(profileLabel_, false, false);
  profileField->pack_start(profile_, false, false);
  column_.pack_start(*profileField, false, false);

  ringtoneLabel_.set_xalign(0);
  VelkiraAccessible::setName(ringtone_, "Timbre general");
  VelkiraFormWheel::passToForm(ringtone_);
  ringtone_.signal_changed().connect([this] {
    if (!filling_) onRingtoneChosen();
  });
  preview_.add(previewIcon_);
  preview_.set_valign(Gtk::ALIGN_END);
  applyButtonStyle(preview_, VelkiraButtonStyle::outlined);
  preview_.signal_clicked().connect([this] { togglePreview(); });
  auto* ringtoneField = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  ringtoneField->pack_start(ringtoneLabel_, false, false);
  ringtoneField->pack_start(ringtone_, false, false);
  ringtoneRow_.pack_start(*ringtoneField, true, true);
  ringtoneRow_.pack_start(preview_, false, false);
  column_.pack_start(ringtoneRow_, false, false);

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
  scope_.watch(ringtoneSettingsProvider, [this](const RingtoneCascade&) { showRingtones(); });
  scope_.watch(builtInRingtonesProvider, [this](const auto&) { showRingtones(); });
  scope_.watch(customRingtonesProvider, [this](const auto&) { showRingtones(); });
  VelkiraAccessible::setTooltipAndName(preview_, "Escuchar");
  previewIcon_.setIcon(AudioIcons::play);
}

AudioProfilesScreen::~AudioProfilesScreen() {
  if (previewing_)
    platform::detach(scope_.container().read(sipEngineProvider)->stopLocalPlayback());
}

void AudioProfilesScreen::showProfiles() {
  const AudioSettings& s = scope_.container().read(audioSettingsProvider);
  std::string key = globalProfileShown(s);
  for (const AudioProfile& p : s.profiles) key += "\n" + p.id + "\t" + profileListLine(s, p);
  if (key == profileKey_) return;
  profileKey_ = key;

  filling_ = true;
  profile_.remove_all();
  for (const FieldChoice& c : globalProfileChoices(s)) profile_.append(c.value, c.label);
  profile_.set_active_id(globalProfileShown(s));
  filling_ = false;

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

void AudioProfilesScreen::showRingtones() {
  auto& c = scope_.container();
  const RingtoneCascade& cascade = c.read(ringtoneSettingsProvider);
  ringtoneChoices_ =
      ringtoneChoices(kGlobalRingtoneInherit, c.read(builtInRingtonesProvider).valueOrEmpty(),
                      c.read(customRingtonesProvider), cascade.global());
  std::string key = cascade.global().value_or("");
  for (const FieldChoice& ch : ringtoneChoices_) key += "\n" + ch.value;
  if (key == ringtoneKey_) return;
  ringtoneKey_ = key;
  filling_ = true;
  ringtone_.remove_all();
  int shown = 0;
  // Row indexes as ids: the import entry's value holds a NUL, which an id cannot.
  for (std::size_t i = 0; i < ringtoneChoices_.size(); ++i) {
    ringtone_.append(std::to_string(i), ringtoneChoices_[i].label);
    if (ringtoneChoices_[i].value == cascade.global().value_or("")) shown = static_cast<int>(i);
  }
  ringtone_.set_active(shown);
  filling_ = false;
}

void AudioProfilesScreen::onRingtoneChosen() {
  const int row = ringtone_.get_active_row_number();
  if (row < 0 || row >= static_cast<int>(ringtoneChoices_.size())) return;
  const std::string value = ringtoneChoices_[static_cast<std::size_t>(row)].value;
  if (value == kImportRingtoneChoice) {
    ringtoneKey_.clear();
    showRingtones();  // back to the current value while the chooser is open
    import();
    return;
  }
  platform::detach(scope_.container()
                       .notifier(ringtoneSettingsProvider)
                       .assign(CascadeLevel::global, std::nullopt,
                               value.empty() ? std::nullopt : std::optional<std::string>(value)));
}

void AudioProfilesScreen::import() {
  chooseRingtoneToImport(*this, scope_, chooser_, [this](std::string target) {
    return scope_.container()
        .notifier(ringtoneSettingsProvider)
        .assign(CascadeLevel::global, std::nullopt, std::move(target));
  });
}

void AudioProfilesScreen::togglePreview() {
  platform::detach([](AudioProfilesScreen* self, VelkiraAliveToken alive) -> platform::Task<void> {
    std::shared_ptr<SipEngine> engine = self->scope_.container().read(sipEngineProvider);
    if (self->previewing_) {
      auto stop = engine->stopLocalPlayback();
      co_await stop;
      co_return;
    }
    const std::string value =
        self->scope_.container().read(ringtoneSettingsProvider).global().value_or(kDefaultRingtone);
    auto find = engine->ringtoneFile(value);
    const std::optional<std::string> file = co_await find;
    if (alive.expired()) co_return;
    if (!file) {
      VelkiraToast::show(*self, kRingtoneFileMissing, ::ToastType::error);
      co_return;
    }
    self->previewing_ = true;
    self->previewIcon_.setIcon(AudioIcons::stop);
    VelkiraAccessible::setTooltipAndName(self->preview_, "Parar");
    try {
      auto play = engine->playLocal(*file, std::nullopt);
      co_await play;
    } catch (const SipException& e) {
      if (!alive.expired()) VelkiraToast::show(*self, e.message(), ::ToastType::error);
    }
    if (alive.expired()) co_return;
    self->previewing_ = false;
    self->previewIcon_.setIcon(AudioIcons::play);
    VelkiraAccessible::setTooltipAndName(self->preview_, "Escuchar");
  }(this, scope_.token()));
}

}  // namespace tavrin
