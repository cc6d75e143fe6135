#include "src/features/backup/widgets/json_import_sheet.h"

#include <glibmm/main.h>
#include <malloc.h>

#include <cstring>

#include "src/features/backup/data/backup_files.h"
#include "src/features/backup/presentation/backup_texts.h"
#include "src/features/backup/widgets/json_text_style.h"
#include "tavrin_sip/src/sip_text.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_button_style.h"
#include "velkira/src/ui/widgets/velkira_modal_sheet.h"
#include "velkira/src/ui/widgets/velkira_toast.h"

namespace tavrin {
namespace {

constexpr VelkiraIcon kImportSheetIcon{0xE2C4};  // file download
// 12 points of monospace with the line spacing of the JSON style.
constexpr int kLinePixels = 22;

// Past GTK's selection timer's next tick (see giveBackMemory).
constexpr unsigned kGiveBackMemoryMs = 1500;

// A clipboard text asked for: the answer comes on the main loop, maybe after
// the sheet has gone.
struct PasteRequest {
  std::weak_ptr<int> alive;
  JsonImportSheet* sheet;
  bool atCursor;
};

}  // namespace

platform::Task<std::optional<std::string>> JsonImportSheet::show(Gtk::Widget& context,
                                                                 std::shared_ptr<BackupFlows> flows,
                                                                 Validator validator) {
  return VelkiraModal::showBottomSheet<std::string>(
      context,
      [flows, validator](const VelkiraModalRoute<std::string>& route) -> Gtk::Widget* {
        auto* body = Gtk::manage(new JsonImportSheet(route, flows, validator));
        std::vector<Gtk::Widget*> actions = {body->makeCancelButton(), body->makeImportButton()};
        return Gtk::manage(new VelkiraModalSheet(backup_texts::kImportTitle,
                                                 std::string(backup_texts::kImportSheetSubtitle),
                                                 kImportSheetIcon, body, actions));
      },
      kMaxHeightFraction);
}

JsonImportSheet::JsonImportSheet(VelkiraModalRoute<std::string> route,
                                 std::shared_ptr<BackupFlows> flows, Validator validator)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      route_(std::move(route)),
      flows_(std::move(flows)),
      validator_(std::move(validator)),
      buttons_(Gtk::ORIENTATION_HORIZONTAL, 8),
      paste_(backup_texts::kPaste),
      open_(backup_texts::kOpenFile) {
  // The theme's buttons, as on every other screen (not GTK's stock grey).
  applyButtonStyle(paste_, VelkiraButtonStyle::outlined);
  applyButtonStyle(open_, VelkiraButtonStyle::outlined);
  buttons_.pack_start(paste_, false, false);
  buttons_.pack_start(open_, false, false);
  pack_start(buttons_, false, false);

  applyJsonTextStyle(field_);
  field_.set_wrap_mode(Gtk::WRAP_CHAR);
  field_.set_input_hints(Gtk::INPUT_HINT_NO_SPELLCHECK | Gtk::INPUT_HINT_NO_EMOJI);
  fieldScroller_.add(field_);
  fieldScroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  applyJsonFieldFrame(fieldScroller_);
  fieldScroller_.set_min_content_height(10 * kLinePixels);
  fieldScroller_.set_max_content_height(18 * kLinePixels);
  fieldScroller_.set_propagate_natural_height(true);
  pack_start(fieldScroller_, true, true);
  VelkiraAccessible::setName(field_, backup_texts::kImportTitle);

  hint_.set_text(backup_texts::kImportHint);
  hint_.set_xalign(0);
  hint_.get_style_context()->add_class("dim-label");
  pack_start(hint_, false, false);
  // Their natural width bounded: the sheet sizes its body by the labels'
  // height at that width, and a message measured on one long line showed
  // only that line.
  fileNote_.set_xalign(0);
  fileNote_.set_line_wrap(true);
  fileNote_.set_max_width_chars(60);
  fileNote_.get_style_context()->add_class("dim-label");
  fileNote_.set_no_show_all(true);
  pack_start(fileNote_, false, false);
  error_.set_xalign(0);
  error_.set_line_wrap(true);
  error_.set_max_width_chars(60);
  error_.set_lines(3);
  error_.set_ellipsize(Pango::ELLIPSIZE_END);
  error_.get_style_context()->add_class("error");
  error_.set_no_show_all(true);
  pack_start(error_, false, false);

  field_.get_buffer()->signal_changed().connect([this] {
    // What the operator writes or pastes replaces an opened file's text.
    if (!filling_) showOpened(nullptr);
    hint_.set_visible(!opened_ && field_.get_buffer()->get_char_count() == 0);
    setError("");
  });
  // Every text that comes into the field passes the bound before the buffer
  // holds it; the field's own paste is the sheet's, so that a long text
  // never replaces a selection it does not go into.
  insertHandler_ = g_signal_connect(field_.get_buffer()->gobj(), "insert-text",
                                    G_CALLBACK(&JsonImportSheet::onInsert), this);
  pasteHandler_ = g_signal_connect(field_.gobj(), "paste-clipboard",
                                   G_CALLBACK(&JsonImportSheet::onPasteClipboard), this);
  paste_.signal_clicked().connect([this] { paste(false); });
  open_.signal_clicked().connect(
      [this] { platform::detach(openFile(std::weak_ptr<int>(alive_))); });
}

Gtk::Button* JsonImportSheet::makeCancelButton() {
  auto* button = Gtk::manage(new Gtk::Button(backup_texts::kCancel));
  applyButtonStyle(*button, VelkiraButtonStyle::text);
  button->signal_clicked().connect([route = route_] { route.pop(std::nullopt); });
  return button;
}

Gtk::Button* JsonImportSheet::makeImportButton() {
  auto* button = Gtk::manage(new Gtk::Button(backup_texts::kImportAction));
  applyButtonStyle(*button, VelkiraButtonStyle::filled);
  button->signal_clicked().connect([this, alive = std::weak_ptr<int>(alive_)] {
    if (!alive.expired()) submit();
  });
  return button;
}

JsonImportSheet::~JsonImportSheet() {
  g_signal_handler_disconnect(field_.get_buffer()->gobj(), insertHandler_);
  g_signal_handler_disconnect(field_.gobj(), pasteHandler_);
  // A long text it held goes with it (and with the flows' copy, let go as it closes).
  if (heldLong_) giveBackMemory();
}

void JsonImportSheet::setError(const std::string& message) {
  error_.set_text(message);
  error_.set_visible(!message.empty());
}

void JsonImportSheet::paste(bool atCursor) {
  GtkClipboard* clipboard =
      gtk_clipboard_get_for_display(field_.get_display()->gobj(), GDK_SELECTION_CLIPBOARD);
  // The C form: the text is looked at where GTK holds it, not copied first.
  gtk_clipboard_request_text(
      clipboard,
      [](GtkClipboard*, const gchar* text, gpointer data) {
        std::unique_ptr<PasteRequest> request(static_cast<PasteRequest*>(data));
        if (request->alive.expired()) return;
        request->sheet->pasted(text ? std::string_view(text) : std::string_view(),
                               request->atCursor);
      },
      new PasteRequest{alive_, this, atCursor});
}

void JsonImportSheet::pasted(std::string_view text, bool atCursor) {
  if (sip_text::trimBlanks(text).empty()) {
    // The field's own paste of nothing does nothing, as in any field.
    if (!atCursor) VelkiraToast::show(paste_, backup_texts::kClipboardEmpty, ToastType::error);
    return;
  }
  // Refused before anything else is made of it.
  if (std::optional<std::string> refused = pastedTextRefusal(text.size())) {
    setError(*refused);
    giveBackMemory();
    return;
  }
  GtkTextBuffer* buffer = field_.get_buffer()->gobj();
  if (!atCursor) {
    if (!fitsImportField(text)) {
      takeLong(std::string(text));
      return;
    }
    gtk_text_buffer_set_text(buffer, text.data(), static_cast<gint>(text.size()));
    setError("");
    return;
  }
  GtkTextIter from;
  GtkTextIter to;
  gtk_text_buffer_get_selection_bounds(buffer, &from, &to);
  const std::size_t kept = static_cast<std::size_t>(gtk_text_buffer_get_char_count(buffer)) -
                           static_cast<std::size_t>(gtk_text_iter_get_offset(&to) -
                                                    gtk_text_iter_get_offset(&from));
  if (kept + text.size() > kImportFieldMaxBytes || !fitsImportField(text)) {
    // The field's text with this one in place of the selection, kept aside.
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* before = gtk_text_buffer_get_text(buffer, &start, &from, TRUE);
    gchar* after = gtk_text_buffer_get_text(buffer, &to, &end, TRUE);
    std::string whole = std::string(before) + std::string(text) + after;
    g_free(before);
    g_free(after);
    takeLong(std::move(whole));
    return;
  }
  const bool editable = field_.get_editable();
  gtk_text_buffer_delete_selection(buffer, TRUE, editable);
  gtk_text_buffer_insert_interactive_at_cursor(buffer, text.data(), static_cast<gint>(text.size()),
                                               editable);
  field_.scroll_to(field_.get_buffer()->get_insert());
}

void JsonImportSheet::giveBackMemory() {
  // GTK frees the buffer a long text came in through (from another program,
  // across the X server) on its selection timer's next one-second tick, and
  // the allocator keeps freed megabytes for the process unless asked to let
  // them go: asked once GTK has let go, so that a refused paste, or a kept
  // one after the sheet, leaves the process as large as it was.
  static bool pending = false;
  if (pending) return;
  pending = true;
  Glib::signal_timeout().connect_once(
      [] {
        pending = false;
        malloc_trim(0);
      },
      kGiveBackMemoryMs);
}

void JsonImportSheet::takeLong(std::string text) {
  if (std::optional<std::string> refused = pastedTextRefusal(text.size())) {
    setError(*refused);
    giveBackMemory();
    return;
  }
  platform::detach(keepPasted(std::move(text), std::weak_ptr<int>(alive_)));
}

platform::Task<void> JsonImportSheet::keepPasted(std::string text, std::weak_ptr<int> alive) {
  auto flows = flows_;
  heldLong_ = true;
  // One at a time, as "Abrir archivo…" does.
  paste_.set_sensitive(false);
  auto keeping = flows->keepPasted(std::move(text));
  auto kept = co_await keeping;
  if (alive.expired()) co_return;
  paste_.set_sensitive(true);
  if (auto* pasted = std::get_if<std::string>(&kept)) {
    showText(std::move(*pasted), true);
  } else if (const auto* refused = std::get_if<BackupToast>(&kept)) {
    setError(refused->message);
  }
}

void JsonImportSheet::onInsert(GtkTextBuffer* buffer, GtkTextIter* at, gchar* text, gint bytes,
                               gpointer data) {
  auto* self = static_cast<JsonImportSheet*>(data);
  if (self->filling_) return;
  const std::string_view inserted(text, bytes < 0 ? std::strlen(text)
                                                  : static_cast<std::size_t>(bytes));
  // What is typed, and pastes of a few lines, go in as they are. (The count
  // is of characters, never more than the bytes they take.)
  const auto held = static_cast<std::size_t>(gtk_text_buffer_get_char_count(buffer));
  if (held + inserted.size() <= kImportFieldMaxBytes && fitsImportField(inserted)) return;
  // A middle click, a drop: kept aside or refused as a paste is.
  g_signal_stop_emission_by_name(buffer, "insert-text");
  if (std::optional<std::string> refused = pastedTextRefusal(inserted.size())) {
    self->setError(*refused);
    giveBackMemory();
    return;
  }
  GtkTextIter start;
  GtkTextIter end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* before = gtk_text_buffer_get_text(buffer, &start, at, TRUE);
  gchar* after = gtk_text_buffer_get_text(buffer, at, &end, TRUE);
  std::string whole = std::string(before) + std::string(inserted) + after;
  g_free(before);
  g_free(after);
  // The buffer is changed only once the text is decoded, after this signal.
  self->takeLong(std::move(whole));
}

void JsonImportSheet::onPasteClipboard(GtkTextView* view, gpointer data) {
  g_signal_stop_emission_by_name(view, "paste-clipboard");
  static_cast<JsonImportSheet*>(data)->paste(true);
}

void JsonImportSheet::showOpened(std::shared_ptr<const std::string> text, const std::string& note) {
  opened_ = std::move(text);
  fileNote_.set_visible(opened_ != nullptr);
  if (opened_) fileNote_.set_text(note);
}

void JsonImportSheet::showText(std::string text, bool pasted) {
  filling_ = true;
  if (fitsImportField(text)) {
    showOpened(nullptr);
    field_.get_buffer()->set_text(text);
  } else {
    heldLong_ = true;
    const std::string size = megabytesText(text.size());
    showOpened(std::make_shared<const std::string>(std::move(text)),
               pasted ? backup_texts::pastedTextNote(size) : backup_texts::openedFileNote(size));
    field_.get_buffer()->set_text("");
  }
  filling_ = false;
  hint_.set_visible(!opened_ && field_.get_buffer()->get_char_count() == 0);
  setError("");
}

platform::Task<void> JsonImportSheet::openFile(std::weak_ptr<int> alive) {
  auto flows = flows_;
  // One file at a time: the button waits for the one being read.
  open_.set_sensitive(false);
  auto opening = flows->openFile();
  auto opened = co_await opening;
  if (alive.expired()) co_return;
  open_.set_sensitive(true);
  if (auto* text = std::get_if<std::string>(&opened)) {
    showText(std::move(*text), false);
  } else if (const auto* failure = std::get_if<BackupToast>(&opened)) {
    setError(failure->message);
  }
}

void JsonImportSheet::submit() {
  const std::string text(opened_ ? sip_text::trimBlanks(*opened_)
                                 : sip_text::trimBlanks(field_.get_buffer()->get_text().raw()));
  if (text.empty()) {
    setError(backup_texts::kNoText);
    return;
  }
  if (std::optional<std::string> refused = validator_(text)) {
    setError(*refused);
    return;
  }
  route_.pop(text);
}

}  // namespace tavrin
