/*
 * Builds the form for one feature code, checks and saves what the operator enters, and can delete
 * the code after a question. The model supplies the starting texts, the note and the choice of
 * delete button; the screen holds the widgets and kind_, and form() gathers them into one value
 * for validation, saving and the unsaved-changes check. The buttons start save() and remove() as
 * coroutines. Each awaits the notifier of featureCodesProvider, then asks its alive token before
 * it touches the screen again and closes it.
 */
#include "src/features/feature_codes/widgets/feature_code_edit_screen.h"

#include <utility>

#include "src/features/dialer/presentation/number_input.h"
#include "src/features/feature_codes/data/feature_codes_notifier.h"
#include "velkira/src/data/velkira_date_time.h"
#include "velkira/src/ui/navigation/velkira_nav.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_button_style.h"
#include "velkira/src/ui/widgets/velkira_form_focus.h"
#include "velkira/src/ui/widgets/velkira_modal.h"

namespace tavrin {
namespace {

constexpr VelkiraIcon kDelete{0xE872};
constexpr VelkiraIcon kUndo{0xE166};

}  // namespace

FeatureCodeEditScreen::FeatureCodeEditScreen(platform::state::Container& container,
                                             FeatureCodeEditModel model)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), model_(std::move(model)), scope_(container) {
  const FeatureCodeForm form = model_.initialForm();
  kind_ = form.kind;
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_vexpand(true);
  body_.set_margin_start(24);
  body_.set_margin_end(24);
  body_.set_margin_top(16);
  body_.set_margin_bottom(24);

  addField(label_, "Nombre", form.label);
  // The stored code goes in before the changed handler below is connected, so opening the form
  // does not filter it; a later edit does.
  addField(code_, "Código", form.code, FeatureCodeEditModel::kCodeHelp);
  code_.entry.set_input_hints(Gtk::INPUT_HINT_NO_SPELLCHECK);
  code_.entry.set_input_purpose(Gtk::INPUT_PURPOSE_PHONE);
  // Typed or pasted, the field keeps only what a code can hold.
  code_.entry.signal_changed().connect([this] {
    // The set_text below emits changed again; the flag makes that nested call return instead of
    // filtering its own result.
    if (filtering_) return;
    const std::string kept = featureCodeInputFormatters.format(code_.entry.get_text().raw());
    if (kept == code_.entry.get_text().raw()) return;
    filtering_ = true;
    code_.entry.set_text(kept);
    code_.entry.set_position(-1);
    filtering_ = false;
  });

  // The kind, as two chips side by side: exactly one is on.
  dial_.set_label("Se marca");
  inCall_.set_label("En llamada");
  for (Gtk::ToggleButton* b : {&dial_, &inCall_}) {
    b->get_style_context()->add_class("velkira-chip");
    b->set_focus_on_click(false);
    kinds_.pack_start(*b, false, false);
  }
  VelkiraAccessible::setName(dial_, "Se marca");
  VelkiraAccessible::setName(inCall_, "En llamada");
  dial_.signal_toggled().connect([this] {
    // Pressing "En llamada" while dial is on makes showKind() switch dial_ off, which emits this
    // signal too. Without the check, that emission would set kind_ back to dial.
    if (syncing_) return;
    kind_ = FeatureCodeKind::dial;
    showKind();
  });
  inCall_.signal_toggled().connect([this] {
    if (syncing_) return;
    kind_ = FeatureCodeKind::inCall;
    showKind();
  });
  body_.pack_start(kinds_, false, false);
  showKind();

  addField(group_, "Grupo", form.group);
  addField(argLabel_, "Qué dato pide (si el código tiene {})", form.argLabel);
  addField(description_, "Descripción (opcional)", form.description);

  applyButtonStyle(save_, VelkiraButtonStyle::filled);
  save_.set_halign(Gtk::ALIGN_START);
  save_.set_margin_top(4);
  VelkiraAccessible::setName(save_, "Guardar");
  body_.pack_start(save_, false, false);
  if (auto note = model_.note()) {
    note_.set_text(*note);
    note_.set_xalign(0);
    note_.set_line_wrap(true);
    note_.get_style_context()->add_class("dim-label");
    body_.pack_start(note_, false, false);
  }
  // With none, delete_ is neither filled nor packed, so the form ends at the save button or its
  // note.
  const auto which = model_.deleteButton();
  if (which != FeatureCodeEditModel::DeleteButton::none) {
    const bool back = which == FeatureCodeEditModel::DeleteButton::backToGeneral;
    const std::string text = back ? "Volver al general" : "Borrar código";
    deleteIcon_.setIcon(back ? kUndo : kDelete);
    deleteIcon_.setSize(18);
    deleteLabel_.set_text(text);
    deleteBox_.pack_start(deleteIcon_, false, false);
    deleteBox_.pack_start(deleteLabel_, false, false);
    delete_.add(deleteBox_);
    applyButtonStyle(delete_, VelkiraButtonStyle::text);
    delete_.set_halign(Gtk::ALIGN_START);
    // The button holds a box with an icon and a label instead of its own text, so it is given its
    // accessible name here.
    VelkiraAccessible::setName(delete_, text);
    body_.pack_start(delete_, false, false);
    delete_.signal_clicked().connect([this] { platform::detach(remove(scope_.token())); });
  }
  width_.add(body_);
  scroller_.add(width_);
  pack_start(scroller_, true, true);
  save_.signal_clicked().connect([this] { platform::detach(save(scope_.token())); });
  show_all();
  // show_all() skips the notes because addField() marks them no_show_all. Here the ones with a
  // hint appear; at opening only code_ has one.
  for (Field* f : {&label_, &code_, &group_, &argLabel_, &description_}) {
    f->note.set_visible(!f->hint.empty());
  }
  // Taken last and read back from the widgets, so that hasUnsavedChanges() compares two values
  // made in the same way. Taken before the fields were filled, it would make an untouched form
  // look changed.
  opened_ = this->form();
}

// Compares values, not edits: typing a letter and deleting it again leaves nothing unsaved.
bool FeatureCodeEditScreen::hasUnsavedChanges() const {
  return form() != opened_;
}

FeatureCodeEditScreen::~FeatureCodeEditScreen() = default;

void FeatureCodeEditScreen::addField(Field& field, const std::string& title,
                                     const std::string& text, std::string hint) {
  field.title.set_text(title);
  field.title.set_xalign(0);
  field.title.get_style_context()->add_class("dim-label");
  field.entry.set_text(text);
  field.entry.set_hexpand(true);
  VelkiraAccessible::setName(field.entry, title);
  field.hint = std::move(hint);
  field.note.set_text(field.hint);
  field.note.set_xalign(0);
  field.note.set_line_wrap(true);
  field.note.get_style_context()->add_class("dim-label");
  field.note.set_no_show_all(true);
  field.box.pack_start(field.title, false, false);
  field.box.pack_start(field.entry, false, false);
  field.box.pack_start(field.note, false, false);
  body_.pack_start(field.box, false, false);
}

// An error takes the place of the hint, and no error brings the hint back. After a correction the
// note of label_ hides, having no hint, while that of code_ shows kCodeHelp again.
void FeatureCodeEditScreen::showError(Field& field, const std::optional<std::string>& error) {
  auto style = field.note.get_style_context();
  if (error) {
    field.note.set_text(*error);
    style->remove_class("dim-label");
    style->add_class("error");
  } else {
    field.note.set_text(field.hint);
    style->remove_class("error");
    style->add_class("dim-label");
  }
  field.note.set_visible(error.has_value() || !field.hint.empty());
}

// Makes both chips follow kind_. Pressing the chip that is already on would switch it off, but its
// handler sets the same kind and this call switches it on again.
void FeatureCodeEditScreen::showKind() {
  syncing_ = true;
  dial_.set_active(kind_ == FeatureCodeKind::dial);
  inCall_.set_active(kind_ == FeatureCodeKind::inCall);
  syncing_ = false;
}

FeatureCodeForm FeatureCodeEditScreen::form() const {
  FeatureCodeForm f;
  f.label = label_.entry.get_text();
  f.code = code_.entry.get_text();
  f.kind = kind_;
  f.group = group_.entry.get_text();
  f.argLabel = argLabel_.entry.get_text();
  f.description = description_.entry.get_text();
  return f;
}

// The token is taken by value so that it lives in the coroutine's frame and can still be asked if
// the screen goes during the await.
platform::Task<void> FeatureCodeEditScreen::save(VelkiraAliveToken alive) {
  const FeatureCodeForm f = form();
  const FeatureCodeFormErrors errors = FeatureCodeEditModel::validate(f);
  // Both fields are updated on every attempt, which also clears an error left by the previous one.
  showError(label_, errors.label);
  showError(code_, errors.code);
  // Both errors may show, but only the upper field is revealed.
  if (errors.label) {
    VelkiraFormFocus::reveal(label_.box, label_.entry);
  } else if (errors.code) {
    VelkiraFormFocus::reveal(code_.box, code_.entry);
  }
  if (errors.any()) co_return;
  const FeatureCode code = model_.build(f, VelkiraDateTime::now().microsecondsSinceEpoch());
  auto saving = scope_.container().notifier(featureCodesProvider).save(code);
  co_await saving;
  if (alive.expired()) co_return;
  scope_.defer([this] { VelkiraNav::pop(*this); });
}

platform::Task<void> FeatureCodeEditScreen::remove(VelkiraAliveToken alive) {
  if (!model_.code()) co_return;
  const FeatureCodeQuestion q = model_.deleteQuestion();
  const bool back = model_.deleteButton() == FeatureCodeEditModel::DeleteButton::backToGeneral;
  auto asking = VelkiraModal::showDialog<bool>(
      *this, q.title, back ? kUndo : kDelete, VelkiraModal::text<bool>(q.text),
      {{"No", false}, {q.confirm, true, VelkiraButtonStyle::filled}});
  const std::optional<bool> yes = co_await asking;
  // An empty answer and "No" both count as a refusal, since only a contained true equals true.
  if (yes != true || alive.expired()) co_return;
  // The entry is named by its id and its own centralId, not by the level the form was opened at.
  auto removing = scope_.container()
                      .notifier(featureCodesProvider)
                      .remove(model_.code()->id, model_.code()->centralId);
  co_await removing;
  if (alive.expired()) co_return;
  scope_.defer([this] { VelkiraNav::pop(*this); });
}

}  // namespace tavrin
