#pragma once
// TagLinesScreen: asks for one tag for the lines selected on the lines
// screen. The field (focused when the screen shows), a chip per tag already
// on some line that fills the field, and "Agregar", enabled while the field
// holds more than blanks. Submitting hands the trimmed tag to the caller
// (which tags the lines) and closes the screen; closing it otherwise changes
// nothing.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/features/lines/presentation/tag_lines_screen_model.h"
#include "velkira/src/ui/navigation/velkira_stackable.h"

namespace tavrin {

class TagLinesScreen : public Gtk::Box, public VelkiraStackable {
 public:
  TagLinesScreen(int count, std::vector<std::string> tags,
                 std::function<void(const std::string& tag)> onSubmit);
  ~TagLinesScreen() override;

  std::string stackTitle() const override { return TagLinesScreenModel::kTitle; }
  std::optional<std::string> stackSubtitle() const override {
    return TagLinesScreenModel::subtitle(count_);
  }
  Gtk::Widget* stackContent() override { return this; }
  bool hasUnsavedChanges() const override {
    return TagLinesScreenModel::hasUnsavedChanges(field_.get_text(), submitted_);
  }

 private:
  void submit();
  void showEnabled(bool enabled);

  int count_;
  std::function<void(const std::string&)> submit_;
  bool submitted_ = false;
  Gtk::Label fieldLabel_;
  Gtk::Entry field_;
  Gtk::FlowBox chips_;
  std::vector<std::unique_ptr<Gtk::Button>> chipButtons_;
  Gtk::Button add_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace tavrin
