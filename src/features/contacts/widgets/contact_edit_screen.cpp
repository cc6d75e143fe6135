/*
 * Fills a form from a contact or a bare number, then saves it through contactsProvider or removes
 * the contact after a question. The constructor fills every field before it stores the snapshot
 * opened_, with which hasUnsavedChanges compares what shown() reads later. save and remove are
 * coroutines that the buttons start and leave running, so each takes a token from scope_ before
 * its first wait and checks it before touching the form again. Snapshot and save both take the
 * line from chosenLine, so they agree on what an untouched drop-down means.
 */
#include "src/features/contacts/widgets/contact_edit_screen.h"

#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/contacts/data/contacts_notifier.h"
#include "velkira/src/ui/navigation/velkira_nav.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_button_style.h"
#include "velkira/src/ui/widgets/velkira_form_focus.h"
#include "velkira/src/ui/widgets/velkira_form_wheel.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"
#include "velkira/src/ui/widgets/velkira_icons.h"
#include "velkira/src/ui/widgets/velkira_modal.h"
#include "velkira/src/ui/widgets/velkira_toast.h"

namespace tavrin {
namespace {

constexpr VelkiraIcon kDelete{0xE872};

}  // namespace

ContactEditScreen::ContactEditScreen(platform::state::Container& container,
                                     std::optional<Contact> contact,
                                     std::optional<std::string> number)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), contact_(std::move(contact)), scope_(container) {
  form_.set_margin_start(24);
  form_.set_margin_end(24);
  form_.set_margin_top(16);
  form_.set_margin_bottom(16);
  form_.set_size_request(320, -1);
  form_.set_hexpand(false);
  form_.set_halign(Gtk::ALIGN_FILL);
  // The form scrolls where the window is too low for it (800 x 600 leaves
  // "Guardar" under the navigation bar otherwise).
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_vexpand(true);
  width_.add(form_);
  scroller_.add(width_);
  pack_start(scroller_, true, true);

  name_.set_text(contact_ ? contact_->name : "");
  // The number passed in counts only for a new contact: an existing one shows its own even when
  // both are given.
  number_.set_text(contact_ ? contact_->number : number.value_or(""));
  number_.set_input_hints(Gtk::INPUT_HINT_NO_SPELLCHECK);
  addField("Nombre", name_, &nameError_);
  addField("Número", number_, &numberError_, ContactEditModel::kNumberHelp);

  // Read once and not watched: lines_ and the drop-down's entries are made together in one order,
  // and chosenLine relies on a row number being an index into lines_.
  lines_ = ContactEditModel::lineChoices(container.read(accountsProvider));
  for (const ContactLineChoice& choice : lines_) line_.append(choice.title);
  keptLine_ = contact_ ? contact_->accountId : std::nullopt;
  line_.set_active(static_cast<int>(ContactEditModel::shownLine(lines_, keptLine_)));
  VelkiraFormWheel::passToForm(line_);
  // Connected after set_active, so that filling the form is not taken for a choice. Connected
  // earlier, it would set lineTouched_, and a stored line that no account has any more would be
  // saved as none.
  line_.signal_changed().connect([this] { lineTouched_ = true; });
  addField("Llamar con", line_);

  // The contact's own ringtone from the same list as the lines' (stock files,
  // imported WAVs, a file of its own); the first entry leaves the line's.
  ringtone_ = std::make_unique<RingtoneField>(
      container, "Timbre", contact_ ? contact_->ringtone : std::nullopt,
      ContactEditModel::kLineRingtone, [](std::optional<std::string>) {});
  ringtone_->hideTitle();
  addField("Timbre", *ringtone_);

  note_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  // Tab moves on to "Guardar", as from every other field; a note has no
  // use for a tab character.
  note_.set_accepts_tab(false);
  note_.set_top_margin(6);
  note_.set_bottom_margin(6);
  note_.set_left_margin(6);
  note_.set_right_margin(6);
  note_.get_buffer()->set_text(contact_ && contact_->note ? *contact_->note : "");
  note_.get_style_context()->add_class("tavrin-note");
  noteScroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  noteScroll_.set_shadow_type(Gtk::SHADOW_IN);
  noteScroll_.add(note_);
  fitNoteToTwoLines();
  note_.signal_style_updated().connect([this] { fitNoteToTwoLines(); });
  addField("Nota (opcional)", noteScroll_);
  // addField has named the scroller; the keyboard focus lands on the text view inside it, which
  // needs the name itself.
  VelkiraAccessible::setName(note_, "Nota (opcional)");

  applyButtonStyle(save_, VelkiraButtonStyle::filled);
  save_.set_margin_top(12);
  save_.signal_clicked().connect([this] { platform::detach(save()); });
  form_.pack_start(save_, false, false);
  if (contact_) {
    auto* deleteBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    deleteBox->pack_start(*Gtk::make_managed<VelkiraIconView>(kDelete, 18), false, false);
    deleteBox->pack_start(*Gtk::make_managed<Gtk::Label>("Borrar contacto"), false, false);
    deleteBox->set_halign(Gtk::ALIGN_CENTER);
    delete_.add(*deleteBox);
    VelkiraAccessible::setName(delete_, "Borrar contacto");
    applyButtonStyle(delete_, VelkiraButtonStyle::text);
    delete_.set_margin_top(4);
    delete_.signal_clicked().connect([this] { platform::detach(remove()); });
    form_.pack_start(delete_, false, false);
  }
  // Taken once all fields hold their first values, ringtone_ included, which shown() dereferences.
  // A field filled after this would count as an unsaved change.
  opened_ = shown();
  show_all();
  nameError_.hide();
  numberError_.hide();
  if (!contact_) name_.grab_focus();
}

ContactEditScreen::~ContactEditScreen() = default;

// Packs caption, field, help and error from top to bottom. The caption and help labels are not
// managed by GTK, so labels_ owns them; the error label stays the caller's.
void ContactEditScreen::addField(const char* label, Gtk::Widget& field, Gtk::Label* error,
                                 const char* help) {
  auto caption = std::make_unique<Gtk::Label>(label);
  caption->set_xalign(0);
  caption->set_margin_top(8);
  caption->get_style_context()->add_class("dim-label");
  form_.pack_start(*caption, false, false);
  VelkiraAccessible::setName(field, label);
  form_.pack_start(field, false, false);
  labels_.push_back(std::move(caption));
  if (help) {
    auto helpLabel = std::make_unique<Gtk::Label>(help);
    helpLabel->set_xalign(0);
    helpLabel->get_style_context()->add_class("dim-label");
    helpLabel->get_style_context()->add_class("caption");
    form_.pack_start(*helpLabel, false, false);
    labels_.push_back(std::move(helpLabel));
  }
  if (error) {
    error->set_xalign(0);
    error->get_style_context()->add_class("error");
    // Keeps the constructor's show_all from showing an empty error.
    error->set_no_show_all(true);
    form_.pack_start(*error, false, false);
  }
}

void ContactEditScreen::fitNoteToTwoLines() {
  // Two lines of the field's font and its top margin, at the current font
  // scale.
  int width = 0, lines = 0;
  // The accent and the descender make the sample reach the full height of a line. Two lines of 17
  // px with the top margin of 6 give a height of 40.
  note_.create_pango_layout("Ág\nÁg")->get_pixel_size(width, lines);
  // The bottom margin follows the text's end, not the view's edge: counted,
  // it would show the top of a third line.
  const int height = lines + note_.get_top_margin();
  if (noteScroll_.get_min_content_height() == height) return;
  // Unbounded first: GTK refuses a least height above the greatest.
  noteScroll_.set_min_content_height(-1);
  noteScroll_.set_max_content_height(height);
  noteScroll_.set_min_content_height(height);
}

// Until the operator touches the drop-down the stored line stands, even if the first entry is
// shown for it. After that row 0, or no row (-1), means no line; with the entries none, A and B,
// row 2 gives B's id.
std::optional<std::string> ContactEditScreen::chosenLine() const {
  const int active = line_.get_active_row_number();
  if (!lineTouched_) return keptLine_;
  if (active <= 0 || active >= static_cast<int>(lines_.size())) return std::nullopt;
  return lines_[static_cast<std::size_t>(active)].id;
}

ContactEditScreen::Shown ContactEditScreen::shown() const {
  // The order must be that of Shown: the first three are plain strings, so the compiler would not
  // notice two of them swapped.
  return {name_.get_text(), number_.get_text(), note_.get_buffer()->get_text(), chosenLine(),
          chosenRingtone()};
}

bool ContactEditScreen::hasUnsavedChanges() const {
  // Values are compared, not edits: text typed and then put back counts as unchanged.
  return shown() != opened_;
}

std::optional<std::string> ContactEditScreen::chosenRingtone() const {
  return ringtone_->value();
}

platform::Task<void> ContactEditScreen::save() {
  const VelkiraAliveToken alive = scope_.token();
  auto showError = [](Gtk::Label& label, const std::optional<std::string>& message) {
    label.set_text(message.value_or(""));
    label.set_visible(message.has_value());
  };
  showError(nameError_, ContactEditModel::required(name_.get_text()));
  showError(numberError_, ContactEditModel::required(number_.get_text()));
  // The first field in error in view and focused, as the other forms do.
  if (nameError_.get_visible()) {
    // The visibility showError has just set tells which field failed; with both empty the name
    // wins, being the upper one.
    VelkiraFormFocus::reveal(name_, name_);
  } else if (numberError_.get_visible()) {
    VelkiraFormFocus::reveal(number_, number_);
  }
  std::optional<Contact> contact =
      ContactEditModel::build(contact_, name_.get_text(), number_.get_text(), chosenLine(),
                              note_.get_buffer()->get_text(), chosenRingtone());
  if (!contact) co_return;
  auto saving = scope_.container().notifier(contactsProvider).save(std::move(*contact));
  Result<void> result = co_await saving;
  if (alive.expired()) co_return;
  if (const Failure* failure = result.failure()) {
    // The form stays open with what was typed, so that saving can be tried again.
    VelkiraToast::show(*this, failure->message(), ToastType::error);
    co_return;
  }
  VelkiraNav::pop(*this);
}

platform::Task<void> ContactEditScreen::remove() {
  if (!contact_) co_return;
  const VelkiraAliveToken alive = scope_.token();
  auto asking = VelkiraModal::showDialog<bool>(
      *this, "Borrar contacto", kDelete,
      VelkiraModal::text<bool>(ContactEditModel::deleteQuestion(*contact_)),
      {{"No", false}, {"Sí, borrar", true, VelkiraButtonStyle::filled}});
  const std::optional<bool> yes = co_await asking;
  // An empty answer differs from true just as "No" does, so either one leaves the contact alone.
  // The token is checked before contact_ is read, as the form may be gone by then.
  if (alive.expired() || yes != true) co_return;
  auto removing = scope_.container().notifier(contactsProvider).remove(contact_->id());
  co_await removing;
  if (alive.expired()) co_return;
  VelkiraNav::pop(*this);
}

}  // namespace tavrin
