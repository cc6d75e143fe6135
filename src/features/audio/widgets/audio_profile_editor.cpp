#include "src/features/audio/widgets/audio_profile_editor.h"

#include <utility>

#include "src/features/audio/widgets/audio_icons.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_button_style.h"
#include "velkira/src/ui/widgets/velkira_form_wheel.h"
#include "velkira/src/ui/widgets/velkira_modal.h"

namespace tavrin {
namespace {

constexpr int kFormMaxWidth = 760;

// A button showing an icon and, when given, a text beside it.
void dress(Gtk::Button& button, VelkiraIcon icon, const std::string& text) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  box->pack_start(*Gtk::make_managed<VelkiraIconView>(icon, 20), false, false);
  if (!text.empty()) box->pack_start(*Gtk::make_managed<Gtk::Label>(text), false, false);
  button.add(*box);
  if (!text.empty()) VelkiraAccessible::setName(button, text);
}

void small(Gtk::Label& label) {
  label.get_style_context()->add_class("dim-label");
  label.set_line_wrap(true);
  label.set_xalign(0);
  auto attrs = Pango::AttrList();
  auto scale = Pango::Attribute::create_attr_scale(0.86);
  attrs.insert(scale);
  label.set_attributes(attrs);
}

}  // namespace

AudioProfileEditor::AudioProfileEditor(platform::state::Container& container,
                                       std::optional<AudioProfile> editing,
                                       std::function<void()> closeScreen)
    : model_(std::make_shared<AudioProfileEditorModel>(container, std::move(editing),
                                                       std::move(closeScreen))) {
  build();
  show(model_->state());
  sub_ = model_->addListener(
      [this](const AudioProfileEditorState&, const AudioProfileEditorState& s) { show(s); });
}

AudioProfileEditor::~AudioProfileEditor() {
  sub_.cancel();
  model_->leave();
}

void AudioProfileEditor::build() {
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  column_.set_margin_start(20);
  column_.set_margin_end(20);
  column_.set_margin_top(16);
  column_.set_margin_bottom(20);
  bin_.setMaxWidth(kFormMaxWidth);
  bin_.set_halign(Gtk::ALIGN_START);
  bin_.add(column_);
  add(bin_);

  nameLabel_.set_xalign(0);
  name_.set_text(model_->state().name);
  VelkiraAccessible::setName(name_, "Nombre");
  name_.signal_changed().connect([this] { model_->setName(name_.get_text()); });
  nameHint_.set_text("Por ejemplo \"Auriculares\" o \"Parlantes\"");
  small(nameHint_);
  auto* nameBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  nameBox->pack_start(nameLabel_, false, false);
  nameBox->pack_start(name_, false, false);
  nameBox->pack_start(nameHint_, false, false);
  column_.pack_start(*nameBox, false, false);

  devicesTitle_.set_xalign(0);
  devicesTitle_.get_style_context()->add_class("dim-label");
  dress(rescan_, AudioIcons::refresh, "Buscar de nuevo");
  applyButtonStyle(rescan_, VelkiraButtonStyle::text);
  rescan_.signal_clicked().connect([this] { model_->rescan(); });
  devicesHead_.pack_start(devicesTitle_, true, true);
  devicesHead_.pack_end(rescan_, false, false);
  column_.pack_start(devicesHead_, false, false);

  loading_.set_no_show_all(true);
  loading_.set_pulse_step(0.2);
  column_.pack_start(loading_, false, false);
  devicesError_.set_no_show_all(true);
  devicesError_.set_xalign(0);
  devicesError_.set_line_wrap(true);
  devicesError_.get_style_context()->add_class("error");
  column_.pack_start(devicesError_, false, false);
  help_.set_text(
      "\"Del sistema\" usa lo que elija el equipo, y cambia solo al conectar unos auriculares. "
      "Si conectaste unos recién, tocá \"Buscar de nuevo\".");
  small(help_);
  column_.pack_start(help_, false, false);

  buildDeviceRow(mic_, "Micrófono", DeviceRow::microphone);
  mic_.test.signal_clicked().connect([this] { platform::detach(model_->toggleRecording()); });
  column_.pack_start(mic_.box, false, false);

  auto* testBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  testBox->pack_start(waveform_, false, false);
  small(caption_);
  testBox->pack_start(caption_, false, false);
  waveform_.set_no_show_all(true);
  caption_.set_no_show_all(true);
  column_.pack_start(*testBox, false, false);

  buildDeviceRow(output_, "Salida de la llamada", DeviceRow::output);
  output_.test.signal_clicked().connect([this] { platform::detach(model_->testOutput()); });
  column_.pack_start(output_.box, false, false);
  buildDeviceRow(ringer_, "Timbre", DeviceRow::ringer);
  ringer_.test.signal_clicked().connect([this] { platform::detach(model_->testRinger()); });
  column_.pack_start(ringer_.box, false, false);

  dress(save_, AudioIcons::save, "Guardar");
  applyButtonStyle(save_, VelkiraButtonStyle::filled);
  save_.set_halign(Gtk::ALIGN_START);
  save_.set_margin_top(8);
  save_.signal_clicked().connect([this] { platform::detach(model_->save()); });
  column_.pack_start(save_, false, false);

  if (model_->state().canDelete()) {
    dress(delete_, AudioIcons::remove, "Borrar perfil");
    applyButtonStyle(delete_, VelkiraButtonStyle::text);
    delete_.set_halign(Gtk::ALIGN_START);
    delete_.signal_clicked().connect([this] { confirmDelete(); });
    column_.pack_start(delete_, false, false);
  }
}

void AudioProfileEditor::buildDeviceRow(DeviceRowWidgets& row, const char* label, DeviceRow which) {
  row.label.set_text(label);
  row.label.set_xalign(0);
  row.field.pack_start(row.label, false, false);
  row.field.pack_start(row.combo, false, false);
  VelkiraAccessible::setName(row.combo, label);
  VelkiraFormWheel::passToForm(row.combo);
  row.combo.signal_changed().connect([this, &row, which] {
    if (filling_) return;
    model_->choose(which, row.combo.get_active_id());
  });
  row.test.add(row.icon);
  row.test.set_valign(Gtk::ALIGN_END);
  applyButtonStyle(row.test, VelkiraButtonStyle::outlined);
  row.box.pack_start(row.field, true, true);
  row.box.pack_start(row.test, false, false);
}

void AudioProfileEditor::fill(DeviceRowWidgets& row, DeviceRow which,
                              const AudioProfileEditorState& s) {
  const std::vector<DeviceEntry> entries = s.entries(which);
  std::string key = s.shownValue(which);
  for (const DeviceEntry& e : entries) key += "\n" + e.value + "\t" + e.label;
  if (key == row.shownKey) return;
  row.shownKey = key;
  filling_ = true;
  row.combo.remove_all();
  for (const DeviceEntry& e : entries) row.combo.append(e.value, e.label);
  row.combo.set_active_id(s.shownValue(which));
  filling_ = false;
}

void AudioProfileEditor::show(const AudioProfileEditorState& s) {
  loading_.set_visible(s.devices.loading);
  if (s.devices.loading) loading_.pulse();
  const std::optional<std::string> error = s.devicesError();
  devicesError_.set_visible(error.has_value());
  if (error) devicesError_.set_text(*error);

  fill(mic_, DeviceRow::microphone, s);
  fill(output_, DeviceRow::output, s);
  fill(ringer_, DeviceRow::ringer, s);

  mic_.icon.setIcon(s.recording ? AudioIcons::stop : AudioIcons::mic);
  VelkiraAccessible::setTooltipAndName(mic_.test, s.recordTooltip());
  output_.icon.setIcon(s.playing == TestPlaying::output ? AudioIcons::stop : AudioIcons::play);
  VelkiraAccessible::setTooltipAndName(output_.test, s.outputTooltip());
  output_.test.set_sensitive(s.outputEnabled());
  ringer_.icon.setIcon(s.playing == TestPlaying::ringer ? AudioIcons::stop : AudioIcons::bell);
  VelkiraAccessible::setTooltipAndName(ringer_.test, s.ringerTooltip());
  ringer_.test.set_sensitive(s.ringerEnabled());

  waveform_.set_visible(s.showsWaveform());
  caption_.set_visible(s.showsWaveform());
  if (s.showsWaveform()) {
    waveform_.setLevels(s.levels, s.recording);
    caption_.set_text(s.caption());
  }
  save_.set_sensitive(s.canSave());
}

void AudioProfileEditor::confirmDelete() {
  const std::string name = model_->state().editing ? model_->state().editing->name : "";
  std::weak_ptr<int> alive = alive_;
  auto answer = VelkiraModal::showDialog<bool>(
      *this, "Borrar perfil", AudioIcons::remove,
      VelkiraModal::text<bool>("Se borra \"" + name +
                               "\". Las líneas y centrales que lo usaban pasan a heredar el "
                               "perfil de arriba."),
      {{"No", false, VelkiraButtonStyle::text}, {"Sí, borrar", true, VelkiraButtonStyle::filled}});
  platform::detach([](platform::Task<std::optional<bool>> answer, std::weak_ptr<int> alive,
                      std::shared_ptr<AudioProfileEditorModel> model) -> platform::Task<void> {
    const std::optional<bool> yes = co_await answer;
    if (yes != true || alive.expired()) co_return;
    auto deleted = model->deleteProfile();
    co_await deleted;
  }(std::move(answer), alive, model_));
}

}  // namespace tavrin
