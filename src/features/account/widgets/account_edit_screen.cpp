/*
 * Builds the form for a new or existing line, keeps it in step with the centrals, the storage mode
 * and the keyring, and carries out saving and deleting. Typed text lives in the widgets while the
 * chosen central lives in model_.form; shownForm() joins the two, and opened_ is the copy that
 * hasUnsavedChanges() compares it with. save(), remove() and fillPassword() run detached with the
 * screen's alive token, and look at it after a wait before they touch a member again. saving_
 * keeps a second save or a delete from starting during a save.
 */
#include "src/features/account/widgets/account_edit_screen.h"

#include <utility>
#include <vector>

#include "src/features/account/presentation/keyring_state_notifier.h"
#include "src/features/account/presentation/password_storage.h"
#include "src/features/autoanswer/data/auto_answer_repository.h"
#include "src/features/lines/widgets/line_auto_answer_screen.h"
#include "src/features/account/widgets/plain_password_warning.h"
#include "src/features/audio/widgets/field_title.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/centrals/widgets/central_screens.h"
#include "velkira/src/ui/navigation/open_subscreen.h"
#include "velkira/src/ui/navigation/velkira_nav.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_button_style.h"
#include "velkira/src/ui/widgets/velkira_form_focus.h"
#include "velkira/src/ui/widgets/velkira_form_wheel.h"
#include "velkira/src/ui/widgets/velkira_modal.h"
#include "velkira/src/ui/widgets/velkira_toast.h"

namespace tavrin {

namespace {

constexpr VelkiraIcon kAdd{0xE145};
constexpr VelkiraIcon kEdit{0xE3C9};
constexpr VelkiraIcon kDelete{0xE872};
constexpr VelkiraIcon kVisible{0xE8F4};
constexpr VelkiraIcon kHidden{0xE8F5};
constexpr VelkiraIcon kSync{0xE627};

void iconButton(Gtk::Button& button, VelkiraIcon icon, const char* tooltip) {
  auto* view = Gtk::make_managed<VelkiraIconView>(icon, 20);
  // Shown on its own: a button that starts hidden is left out of show_all,
  // and would show up empty.
  view->show();
  button.add(*view);
  button.set_relief(Gtk::RELIEF_NONE);
  // Level with the field, below its title.
  button.set_valign(Gtk::ALIGN_START);
  button.set_margin_top(22);
  VelkiraAccessible::setTooltipAndName(button, tooltip);
}

// A folded block keeps what it holds out of Tab's way: the toolkit leaves the
// content of a folded expander mapped, only without a place, and Tab would
// stop on fields nobody sees.
void keepFoldedOutOfTab(Gtk::Expander& expander) {
  // The lambda refers to the expander and hangs on that expander's own signal, so it is not called
  // once the expander is gone. The content has to be added before this function runs, as the
  // direct call to sync() sets the starting state.
  auto sync = [&expander] {
    if (Gtk::Widget* content = expander.get_child()) {
      content->set_child_visible(expander.get_expanded());
    }
  };
  expander.property_expanded().signal_changed().connect(sync);
  sync();
}

// remove() goes on with true alone, so "No" and an empty answer both keep the account.
std::vector<VelkiraDialogAction<bool>> deleteActions() {
  std::vector<VelkiraDialogAction<bool>> actions;
  actions.push_back({"No", false, VelkiraButtonStyle::text});
  actions.push_back({"Sí, borrar", true, VelkiraButtonStyle::filled});
  return actions;
}

}  // namespace

// model_ has to be declared ahead of profile_, ringtone_ and muteDefaults_, since their
// initialisers read its account id and central. For a new line these three only hold their
// choices, and commitLineSettings() writes them once the account is saved; for an existing line
// each change is written at once.
AccountEditScreen::AccountEditScreen(platform::state::Container& container, SipAccount account,
                                     bool isNew, std::optional<std::string> preselectedCentral)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      model_(container, std::move(account), isNew, std::move(preselectedCentral)),
      user_("Interno", {}, &digitsInputFormatters),
      eyeIcon_(kVisible, 20),
      label_("Nombre de la línea (opcional)", "Por ejemplo \"Oficina\""),
      tags_("Etiquetas (opcional)",
            "Separadas por coma, para filtrar en Líneas. Por ejemplo \"Ventas, Turno noche\""),
      authUser_("Usuario de autenticación",
                "Dejar vacío: en Asterisk es el mismo interno. No es la contraseña."),
      profile_(container, CascadeLevel::line, model_.account().id, model_.form.centralId,
               isNew ? AudioProfileField::Write::deferred : AudioProfileField::Write::immediate),
      ringtone_(
          container, CascadeLevel::line, model_.account().id, model_.form.centralId,
          isNew ? CascadeRingtoneField::Write::deferred : CascadeRingtoneField::Write::immediate),
      muteDefaults_(
          container, model_.account().id,
          isNew ? CallMuteDefaultsField::Write::deferred : CallMuteDefaultsField::Write::immediate),
      saveRegisterIcon_(kSync, 18),
      scope_(container) {
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_vexpand(true);
  body_.set_margin_start(24);
  body_.set_margin_end(24);
  body_.set_margin_top(16);
  body_.set_margin_bottom(24);

  // The central.
  centralTitle_.set_text("Central");
  styleFieldTitle(centralTitle_);
  centralBox_.pack_start(centralTitle_, false, false);
  VelkiraAccessible::setName(central_, "Central");
  central_.set_hexpand(true);
  centralBox_.pack_start(central_, false, false);
  centralHint_.set_xalign(0);
  centralHint_.set_line_wrap(true);
  centralBox_.pack_start(centralHint_, false, false);
  centralRow_.pack_start(centralBox_, true, true);
  iconButton(addCentral_, kAdd, "Nueva central");
  iconButton(editCentral_, kEdit, "Editar central");
  // Keeps show_all() below from revealing the button; refreshCentrals() shows it when the chosen
  // central is found.
  editCentral_.set_no_show_all(true);
  centralRow_.pack_start(addCentral_, false, false);
  centralRow_.pack_start(editCentral_, false, false);
  body_.pack_start(centralRow_, false, false);

  user_.setText(model_.form.user);
  body_.pack_start(user_, false, false);

  password_.entry().set_visibility(false);
  password_.entry().set_input_purpose(Gtk::INPUT_PURPOSE_PASSWORD);
  passwordRow_.pack_start(password_, true, true);
  eye_.add(eyeIcon_);
  eye_.set_relief(Gtk::RELIEF_NONE);
  eye_.set_valign(Gtk::ALIGN_START);
  eye_.set_margin_top(22);
  VelkiraAccessible::setTooltipAndName(eye_, "Mostrar contraseña");
  passwordRow_.pack_start(eye_, false, false);
  body_.pack_start(passwordRow_, false, false);

  label_.setText(model_.form.label);
  tags_.setText(model_.form.tags);
  display_.setText(model_.form.displayName);
  body_.pack_start(label_, false, false);
  body_.pack_start(tags_, false, false);
  body_.pack_start(display_, false, false);

  authUser_.setText(model_.form.authUser);
  // Set by hand for the starting text, because the handler that renews the warning on each change
  // is connected further down.
  authUser_.setWarning(authUsernameWarning(model_.form.authUser));
  authUser_.set_margin_top(8);
  advanced_.add(authUser_);
  advanced_.set_expanded(model_.advancedOpenAtStart());
  body_.pack_start(advanced_, false, false);

  // A new line's audio is part of what the buttons save, so it comes before
  // them, folded so that the buttons stay in sight; an existing line's is
  // kept at every change, below them.
  lineAudio_.pack_start(profile_, false, false);
  lineAudio_.pack_start(ringtone_, false, false);
  lineAudio_.pack_start(muteDefaults_, false, false);
  lineAudio_.set_margin_top(8);
  if (model_.isNew()) {
    newLineAudio_.add(lineAudio_);
    body_.pack_start(newLineAudio_, false, false);
  }

  saveRegisterLabel_.set_text("Guardar y registrar");
  saveRegisterBox_.pack_start(saveRegisterIcon_, false, false);
  saveRegisterBox_.pack_start(spinner_, false, false);
  saveRegisterBox_.pack_start(saveRegisterLabel_, false, false);
  // Out of show_all() as well: the spinner appears only while setSaving(true) holds, in the place
  // of the icon.
  spinner_.set_no_show_all(true);
  saveRegister_.add(saveRegisterBox_);
  VelkiraAccessible::setName(saveRegister_, "Guardar y registrar");
  applyButtonStyle(saveRegister_, VelkiraButtonStyle::filled);
  applyButtonStyle(saveOnly_, VelkiraButtonStyle::outlined);
  buttons_.pack_start(saveRegister_, false, false);
  buttons_.pack_start(saveOnly_, false, false);
  buttons_.set_margin_top(8);
  body_.pack_start(buttons_, false, false);

  if (!model_.isNew()) {
    body_.pack_start(lineAudio_, false, false);
    applyButtonStyle(autoAnswer_, VelkiraButtonStyle::outlined);
    autoAnswer_.set_halign(Gtk::ALIGN_START);
    body_.pack_start(autoAnswer_, false, false);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    box->pack_start(*Gtk::make_managed<VelkiraIconView>(kDelete, 18), false, false);
    box->pack_start(*Gtk::make_managed<Gtk::Label>("Borrar cuenta"), false, false);
    delete_.add(*box);
    VelkiraAccessible::setName(delete_, "Borrar cuenta");
    applyButtonStyle(delete_, VelkiraButtonStyle::text);
    delete_.set_halign(Gtk::ALIGN_START);
    body_.pack_start(delete_, false, false);
  }
  note_.set_xalign(0);
  note_.set_line_wrap(true);
  note_.get_style_context()->add_class("dim-label");
  note_.set_margin_top(8);
  body_.pack_start(note_, false, false);

  width_.add(body_);
  scroller_.add(width_);
  pack_start(scroller_, true, true);
  show_all();
  keepFoldedOutOfTab(advanced_);
  if (model_.isNew()) keepFoldedOutOfTab(newLineAudio_);

  VelkiraFormWheel::passToForm(central_);
  central_.signal_changed().connect([this] {
    // refreshCentrals() empties and refills the list, which raises this signal too. Without the
    // guard the emptied list would be taken for a choice of "no central", wipe form.centralId and
    // start another refresh from inside the first.
    if (applying_) return;
    const std::string id = central_.get_active_id();
    model_.form.centralId = id.empty() ? std::nullopt : std::optional<std::string>(id);
    centralError_.reset();
    refreshCentrals();
  });
  addCentral_.signal_clicked().connect([this] {
    // The new central is chosen through the form and not through the list, so the choice holds
    // even if the list does not have it yet: the watch on centralsProvider refreshes again when
    // the centrals change, and the id is then found.
    auto select = scope_.guard([this](const Central& created) {
      model_.form.centralId = created.id;
      centralError_.reset();
      refreshCentrals();
    });
    openSubscreen(*this, centralEditScreen(scope_.container(), std::nullopt, select));
  });
  editCentral_.signal_clicked().connect([this] {
    // Looked up at the click, so the editor opens with the central as it is now and not as it was
    // when the list was filled.
    auto chosen = scope_.container().notifier(centralsProvider).byId(model_.form.centralId);
    if (chosen) openSubscreen(*this, centralEditScreen(scope_.container(), chosen));
  });
  eye_.signal_clicked().connect([this] { togglePassword(); });
  authUser_.entry().signal_changed().connect(
      [this] { authUser_.setWarning(authUsernameWarning(authUser_.text())); });
  saveRegister_.signal_clicked().connect([this] { platform::detach(save(true, scope_.token())); });
  saveOnly_.signal_clicked().connect([this] { platform::detach(save(false, scope_.token())); });
  delete_.signal_clicked().connect([this] { platform::detach(remove(scope_.token())); });
  if (!model_.isNew()) {
    autoAnswer_.signal_clicked().connect([this] {
      auto& c = scope_.container();
      openSubscreen(*this, std::make_shared<LineAutoAnswerScreen>(
                               c, model_.account(), c.read(lineAutoAnswerOpensProvider)));
    });
    scope_.watch(autoAnswerProvider, [this](const auto&) {
      const std::string text = model_.autoAnswerText();
      autoAnswer_.set_label(text);
      VelkiraAccessible::setName(autoAnswer_, text);
    });
  }

  // The baseline for unsaved changes. It is read back from the widgets, like the form it is later
  // compared with, and only after they have been filled; taken earlier, the starting texts would
  // count as edits.
  opened_ = shownForm();
  scope_.watch(centralsProvider, [this](const auto&) { refreshCentrals(); });
  scope_.watch(plainPasswordStorageProvider,
               [this](bool) { note_.set_text(model_.passwordNote()); });
  // A password that waits in the keyring says so for as long as it waits.
  scope_.watch(keyringStateProvider, [this](const auto&) { note_.set_text(model_.passwordNote()); });
  // Comes after the baseline, because fillPassword() compares the field with opened_.password and
  // moves it along.
  platform::detach(fillPassword(scope_.token()));
}

// Rebuilds the choice list from the model and puts the selection back from form.centralId, then
// brings along what depends on it: the edit button, the two audio fields that take a central, and
// the hint. applying_ must be true for the whole rebuild and false again before the operator can
// choose.
void AccountEditScreen::refreshCentrals() {
  applying_ = true;
  central_.remove_all();
  for (const Central& c : model_.centrals()) central_.append(c.id, centralChoiceText(c));
  if (model_.form.centralId) central_.set_active_id(*model_.form.centralId);
  applying_ = false;
  // An id that no longer belongs to a central counts as not chosen here, since there would be
  // nothing for the edit button to open.
  const bool chosen =
      scope_.container().notifier(centralsProvider).byId(model_.form.centralId).has_value();
  editCentral_.set_visible(chosen);
  profile_.setCentral(model_.form.centralId);
  ringtone_.setCentral(model_.form.centralId);
  // An error from the last save takes the place of the usual hint until another central is chosen
  // or the next save clears it.
  centralHint_.set_text(centralError_.value_or(model_.centralHint()));
  FormField::styleNote(centralHint_, centralError_.has_value());
}

// The model does not follow the widgets by itself, so save() calls this before it validates.
void AccountEditScreen::readForm() {
  model_.form = shownForm();
}

AccountForm AccountEditScreen::shownForm() const {
  AccountForm form = model_.form;  // the central as chosen
  form.user = user_.text();
  form.password = password_.text();
  form.label = label_.text();
  form.tags = tags_.text();
  form.displayName = display_.text();
  form.authUser = authUser_.text();
  return form;
}

// Contents are compared, not edits recorded: a user changed from "12" to "123" and back to "12" is
// no change.
bool AccountEditScreen::hasUnsavedChanges() const {
  // A new line's audio waits for the first save as well.
  return shownForm() != opened_ || profile_.hasPendingChoice() || ringtone_.hasPendingChoice() ||
         muteDefaults_.hasPendingChoice();
}

// Called with the result of every validation, also one without errors: the empty optionals then
// take away the marks of the attempt before. centralError_ has to be set before refreshCentrals(),
// which is what puts it on screen.
void AccountEditScreen::showErrors(const AccountFormErrors& errors) {
  centralError_ = errors.central;
  refreshCentrals();
  user_.setError(errors.user);
  password_.setError(errors.password);
  authUser_.setError(errors.authUser);
  // Unfolded before the reveal below, as keepFoldedOutOfTab() hides the content of a folded block
  // and a hidden field cannot take the focus.
  if (errors.authUser) advanced_.set_expanded(true);
  // The first field in error, in the form's order, in view and focused.
  if (errors.central) {
    VelkiraFormFocus::reveal(centralRow_, central_);
  } else if (errors.user) {
    VelkiraFormFocus::reveal(user_, user_.entry());
  } else if (errors.password) {
    VelkiraFormFocus::reveal(passwordRow_, password_.entry());
  } else if (errors.authUser) {
    VelkiraFormFocus::reveal(authUser_, authUser_.entry());
  }
}

// Sets the flag that save() and remove() test on entry together with the look of the buttons, so
// the two do not drift apart. Icon and spinner swap places, and the label stays.
void AccountEditScreen::setSaving(bool saving) {
  saving_ = saving;
  saveRegister_.set_sensitive(!saving);
  saveOnly_.set_sensitive(!saving);
  delete_.set_sensitive(!saving);
  saveRegisterIcon_.set_visible(!saving);
  spinner_.set_visible(saving);
  if (saving) {
    spinner_.start();
  } else {
    spinner_.stop();
  }
}

void AccountEditScreen::togglePassword() {
  passwordShown_ = !passwordShown_;
  password_.entry().set_visibility(passwordShown_);
  eyeIcon_.setIcon(passwordShown_ ? kHidden : kVisible);
  VelkiraAccessible::setTooltipAndName(
      eye_, passwordShown_ ? "Ocultar contraseña" : "Mostrar contraseña");
}

platform::Task<void> AccountEditScreen::fillPassword(VelkiraAliveToken alive) {
  const std::optional<std::string> saved = co_await model_.savedPassword();
  if (alive.expired() || !saved) co_return;
  // Filled in by the form, not typed: no change of the operator's.
  const bool untouched = password_.text() == opened_.password;
  password_.setText(*saved);
  // The baseline moves with the field, so a form nobody touched still has no unsaved changes. With
  // both empty at first and "abc" saved, field and baseline both become "abc".
  if (untouched) opened_.password = *saved;
}

platform::Task<void> AccountEditScreen::save(bool withRegistration, VelkiraAliveToken alive) {
  if (saving_) co_return;
  readForm();
  const AccountFormErrors errors = model_.validate();
  showErrors(errors);
  if (errors.any()) co_return;
  // Set before the first wait, so a second click finds saving_ true and returns at once.
  setSaving(true);
  const AccountSaveResult result = co_await model_.save(withRegistration);
  if (alive.expired()) co_return;
  // registrationFailed is treated like saved here: the held audio choices are written although the
  // line did not register. After the other two outcomes they stay pending for the next try.
  if (model_.isNew() && (result.outcome == AccountSaveOutcome::saved ||
                         result.outcome == AccountSaveOutcome::registrationFailed)) {
    co_await commitLineSettings();
    if (alive.expired()) co_return;
  }
  // Has to come before the switch: the repeated save() in the keyringRefused case would otherwise
  // find saving_ still true and return without doing anything.
  setSaving(false);
  switch (result.outcome) {
    case AccountSaveOutcome::saved:
      VelkiraToast::show(*this, result.toast, ToastType::success);
      // Leaving is deferred instead of done inside this coroutine, which is still running as a
      // member of the screen that the pop takes away. The toast goes first, while the screen can
      // still be used to show it.
      scope_.defer([this] { VelkiraNav::pop(*this); });
      break;
    case AccountSaveOutcome::keyringRefused: {
      // Named tasks, no temporaries in the awaited expressions: GCC 12
      // destroyed such a temporary twice here.
      // A keyring that does not answer is named as such in the offer and in
      // the toast after "Cancelar", not as one that refused the password.
      const std::string told = result.toast.empty() ? kKeyringDeclinedToast : result.toast;
      std::optional<std::string> reason(result.toast.empty() ? kKeyringRefusedReason
                                                             : result.toast);
      // Tells apart the two ways in which switched can be false. Only a declined offer gets the
      // toast below; without a decline nothing more is shown from here.
      bool declined = false;
      auto offer = offerPlainPasswordStorage(*this, scope_.container(), alive, std::move(reason),
                                             &declined);
      const bool switched = co_await offer;
      if (alive.expired()) co_return;
      if (switched) {
        // Runs the whole save once more with the storage mode switched: the form is read and
        // validated again, and withRegistration keeps the button's meaning. If the keyring outcome
        // came back, the offer would be made again.
        auto again = save(withRegistration, alive);
        co_await again;
      } else if (declined) {
        // Nothing was kept (the line is as it was before this save); what was
        // typed stays in the form for another try.
        VelkiraToast::show(*this, told, ToastType::error);
      }
      break;
    }
    case AccountSaveOutcome::storageFailed:
    case AccountSaveOutcome::registrationFailed:
      // The screen stays open after both failures, with the typed values in place and the buttons
      // already enabled again.
      VelkiraToast::show(*this, result.toast, ToastType::error);
      break;
  }
}

// Not a coroutine itself, so the three commits are called as soon as this function is, and not
// when its result is awaited.
platform::Task<void> AccountEditScreen::commitLineSettings() {
  // All three start now (each changes its state before its first wait), so
  // the screen going away during the writes leaves none of them undone.
  auto profile = profile_.commit();
  auto ringtone = ringtone_.commit();
  auto mute = muteDefaults_.commit();
  // The tasks go in as parameters because a coroutine keeps its parameters in its own frame.
  // Captures would live in the lambda object, which is a temporary that is gone when this function
  // returns, while the coroutine may still be waiting.
  return [](platform::Task<void> a, platform::Task<void> b,
            platform::Task<void> c) -> platform::Task<void> {
    co_await a;
    co_await b;
    co_await c;
  }(std::move(profile), std::move(ringtone), std::move(mute));
}

platform::Task<void> AccountEditScreen::remove(VelkiraAliveToken alive) {
  if (saving_) co_return;
  auto asking = VelkiraModal::showDialog<bool>(*this, std::string("Borrar cuenta"), kDelete,
                                               VelkiraModal::text<bool>(model_.deleteQuestion()),
                                               deleteActions());
  const std::optional<bool> answer = co_await asking;
  // Comparing the optional with true covers both false and no answer at all, so only the explicit
  // yes goes on to delete.
  if (alive.expired() || answer != true) co_return;
  const Result<void> result = co_await model_.remove();
  if (alive.expired()) co_return;
  // A failed delete leaves the screen open with the failure's own message; only a success goes on
  // to leave it.
  if (const Failure* failure = result.failure()) {
    VelkiraToast::show(*this, failure->message(), ToastType::error);
    co_return;
  }
  // Deferred for the same reason as after a save: this coroutine still runs on the screen that is
  // about to go.
  scope_.defer([this] { VelkiraNav::pop(*this); });
}

}  // namespace tavrin
