#pragma once
// A labelled text field of the account and central forms: the title above,
// the entry (named after its title), and one line below that shows the
// field's error in the error colour, else its hint. An optional filter keeps
// only the characters a number field takes, typed or pasted; a text set by the
// program is not filtered.
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>

#include "src/features/dialer/presentation/number_input.h"

namespace tavrin {

class FormField : public Gtk::Box {
 public:
  explicit FormField(const std::string& title, std::string hint = {},
                     const InputFormatters* filter = nullptr);

  Gtk::Entry& entry() { return entry_; }
  std::string text() const { return entry_.get_text(); }
  // Sets the text as it is, past the filter.
  void setText(const std::string& text);
  void setHint(std::string hint);
  void setError(const std::optional<std::string>& error);
  // A warning in place of the hint (in the tertiary colour), or none.
  void setWarning(const std::optional<std::string>& warning);
  const std::string& shownMessage() const { return shown_; }

  // Styles a note label like a field's: an error, or a dim hint.
  static void styleNote(Gtk::Label& note, bool error);

 private:
  void refreshNote();
  Gtk::Label title_;
  Gtk::Entry entry_;
  Gtk::Label note_;
  std::string hint_;
  std::optional<std::string> error_, warning_;
  std::string shown_;
  const InputFormatters* filter_;
  bool filtering_ = false;
};

}  // namespace tavrin
