#include "src/features/centrals/widgets/form_field.h"

#include <gtkmm/cssprovider.h>

#include <utility>

#include "velkira/src/ui/widgets/velkira_accessible.h"

namespace tavrin {

namespace {

const Glib::RefPtr<Gtk::CssProvider>& noteCss() {
  static const Glib::RefPtr<Gtk::CssProvider> css = [] {
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(
        "label.tavrin-field-error { color: @velkira_error; }"
        "label.tavrin-field-warning { color: @velkira_tertiary; }"
        "label.tavrin-field-title { font-weight: 600; }");
    return provider;
  }();
  return css;
}

}  // namespace

FormField::FormField(const std::string& title, std::string hint, const InputFormatters* filter)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), hint_(std::move(hint)), filter_(filter) {
  title_.set_text(title);
  title_.set_xalign(0);
  title_.get_style_context()->add_provider(noteCss(), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  title_.get_style_context()->add_class("tavrin-field-title");
  pack_start(title_, false, false);
  VelkiraAccessible::setName(entry_, title);
  entry_.set_hexpand(true);
  pack_start(entry_, false, false);
  note_.set_xalign(0);
  note_.set_line_wrap(true);
  note_.set_lines(3);
  note_.set_max_width_chars(60);
  note_.get_style_context()->add_provider(noteCss(), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  pack_start(note_, false, false);
  if (filter_) {
    entry_.set_input_purpose(Gtk::INPUT_PURPOSE_DIGITS);
    // Only what is typed or pasted is filtered: a stored value set with
    // setText (a user named "recepcion" by the PBX) is shown and kept as it
    // is until the operator changes it.
    entry_.signal_insert_text().connect(
        [this](const Glib::ustring& text, int* position) {
          if (filtering_) return;
          const std::string kept = filter_->insertion(entry_.get_text().raw(), text.raw());
          if (kept == text.raw()) return;
          g_signal_stop_emission_by_name(entry_.gobj(), "insert-text");
          if (kept.empty()) return;
          filtering_ = true;
          entry_.insert_text(kept, static_cast<int>(Glib::ustring(kept).size()), *position);
          filtering_ = false;
        },
        false);
  }
  refreshNote();
}

void FormField::styleNote(Gtk::Label& note, bool error) {
  auto style = note.get_style_context();
  style->add_provider(noteCss(), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  style->remove_class(error ? "dim-label" : "tavrin-field-error");
  style->add_class(error ? "tavrin-field-error" : "dim-label");
}

void FormField::setText(const std::string& text) {
  filtering_ = true;
  entry_.set_text(text);
  filtering_ = false;
}

void FormField::setHint(std::string hint) {
  hint_ = std::move(hint);
  refreshNote();
}

void FormField::setError(const std::optional<std::string>& error) {
  error_ = error;
  refreshNote();
}

void FormField::setWarning(const std::optional<std::string>& warning) {
  warning_ = warning;
  refreshNote();
}

void FormField::refreshNote() {
  auto style = note_.get_style_context();
  style->remove_class("tavrin-field-error");
  style->remove_class("tavrin-field-warning");
  style->remove_class("dim-label");
  if (error_) {
    shown_ = *error_;
    style->add_class("tavrin-field-error");
  } else if (warning_) {
    shown_ = "⚠ " + *warning_;
    style->add_class("tavrin-field-warning");
  } else {
    shown_ = hint_;
    style->add_class("dim-label");
  }
  note_.set_text(shown_);
  note_.set_visible(!shown_.empty());
  note_.set_no_show_all(shown_.empty());
}

}  // namespace tavrin
