#pragma once
// The import sheet: a field for the JSON, filled by typing, "Pegar" or
// "Abrir archivo…", with the reason under it when the text is refused.
// "Importar" runs the validator on the trimmed text and closes with it once
// accepted; "Cancelar" or closing gives nothing.
//
// A text is bounded as a file is, however it comes in ("Pegar", Ctrl+V, the
// field's menu, a middle click, a drop): one the field cannot lay out
// quickly is kept aside and decoded off the main loop, as a long file is,
// and one larger than a backup file may be is refused at once. Neither ever
// reaches the field's buffer.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/async/task.h"
#include "src/features/backup/presentation/backup_flows.h"
#include "velkira/src/ui/widgets/velkira_modal.h"
#include "velkira/src/ui/widgets/velkira_typed_text.h"

namespace tavrin {

class JsonImportSheet : public Gtk::Box, public VelkiraTypedText {
 public:
  using Validator = std::function<std::optional<std::string>(const std::string& trimmedText)>;
  static constexpr double kMaxHeightFraction = 0.9;

  // Completes with the accepted text, or nothing. flows must outlive the sheet.
  static platform::Task<std::optional<std::string>> show(Gtk::Widget& context,
                                                         std::shared_ptr<BackupFlows> flows,
                                                         Validator validator);

  JsonImportSheet(VelkiraModalRoute<std::string> route, std::shared_ptr<BackupFlows> flows,
                  Validator validator);
  ~JsonImportSheet() override;

  Gtk::TextView& field() { return field_; }
  Gtk::Label& error() { return error_; }
  Gtk::Label& fileNote() { return fileNote_; }
  Gtk::Button& openButton() { return open_; }
  // The sheet's actions, made for the frame around it.
  Gtk::Button* makeCancelButton();
  Gtk::Button* makeImportButton();
  // A text kept aside (a long paste or file) is the operator's as much as
  // the field's: Escape keeps the sheet open with it.
  bool holdsTypedText() const override { return opened_ != nullptr; }

 private:
  void setError(const std::string& message);
  // Asks for the clipboard's text: "Pegar" replaces the field's text with
  // it, the field's own paste (atCursor) puts it in place of the selection.
  void paste(bool atCursor);
  void pasted(std::string_view text, bool atCursor);
  // A text too long for the field: refused over a file's limit, else kept
  // aside once decoded.
  void takeLong(std::string text);
  // Returns to the system the memory a long text took, once it is let go.
  static void giveBackMemory();
  platform::Task<void> keepPasted(std::string text, std::weak_ptr<int> alive);
  // A file's or a kept paste's text in the field, or in its place the note.
  void showText(std::string text, bool pasted);
  // The buffer's insert-text, before the buffer takes the text.
  static void onInsert(GtkTextBuffer* buffer, GtkTextIter* at, gchar* text, gint bytes,
                       gpointer self);
  static void onPasteClipboard(GtkTextView* view, gpointer self);
  // A file's or a pasted text kept for "Importar" instead of shown, or none;
  // note says so under the field.
  void showOpened(std::shared_ptr<const std::string> text, const std::string& note = "");
  platform::Task<void> openFile(std::weak_ptr<int> alive);
  void submit();

  VelkiraModalRoute<std::string> route_;
  std::shared_ptr<BackupFlows> flows_;
  Validator validator_;
  Gtk::Box buttons_;
  Gtk::Button paste_;
  Gtk::Button open_;
  Gtk::ScrolledWindow fieldScroller_;
  Gtk::TextView field_;
  Gtk::Label hint_;
  // In place of the field's text for a file too long to show in it.
  Gtk::Label fileNote_;
  Gtk::Label error_;
  // That file's text, which "Importar" takes while the field is not edited.
  std::shared_ptr<const std::string> opened_;
  bool filling_ = false;
  // A text too long for the field passed through (kept or refused).
  bool heldLong_ = false;
  gulong insertHandler_ = 0;
  gulong pasteHandler_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace tavrin
