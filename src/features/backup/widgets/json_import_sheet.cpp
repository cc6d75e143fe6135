#include "src/features/backup/widgets/json_import_sheet.h"

#include <gtkmm/clipboard.h>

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
  paste_.signal_clicked().connect([this] { paste(); });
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

JsonImportSheet::~JsonImportSheet() = default;

void JsonImportSheet::setError(const std::string& message) {
  error_.set_text(message);
  error_.set_visible(!message.empty());
}

void JsonImportSheet::paste() {
  // Asked without waiting in a loop of its own: the answer comes on the main loop.
  Gtk::Clipboard::get()->request_text(
      [this, alive = std::weak_ptr<int>(alive_)](const Glib::ustring& text) {
        if (alive.expired()) return;
        if (sip_text::trimBlanks(text.raw()).empty()) {
          VelkiraToast::show(paste_, backup_texts::kClipboardEmpty, ToastType::error);
          return;
        }
        field_.get_buffer()->set_text(text);
        setError("");
      });
}

void JsonImportSheet::showOpened(std::shared_ptr<const std::string> text) {
  opened_ = std::move(text);
  fileNote_.set_visible(opened_ != nullptr);
  if (opened_) fileNote_.set_text(backup_texts::openedFileNote(megabytesText(opened_->size())));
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
    filling_ = true;
    if (fitsImportField(*text)) {
      showOpened(nullptr);
      field_.get_buffer()->set_text(*text);
    } else {
      showOpened(std::make_shared<const std::string>(std::move(*text)));
      field_.get_buffer()->set_text("");
    }
    filling_ = false;
    hint_.set_visible(!opened_ && field_.get_buffer()->get_char_count() == 0);
    setError("");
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
