#pragma once
// ContactEditScreen: the form of one contact (a new one, optionally with a
// number to add): name, number, the line to call it with, its ringtone and a
// note; "Guardar", and "Borrar contacto" for an existing contact.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/audio/widgets/ringtone_field.h"
#include "src/features/contacts/presentation/contacts_screen_model.h"
#include "velkira/src/ui/navigation/velkira_stackable.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"
#include "velkira/src/ui/widgets/velkira_readable_width.h"

namespace tavrin {

class ContactEditScreen : public Gtk::Box, public VelkiraStackable {
 public:
  ContactEditScreen(platform::state::Container& container, std::optional<Contact> contact,
                    std::optional<std::string> number = std::nullopt);
  ~ContactEditScreen() override;

  std::string stackTitle() const override {
    return contact_ ? ContactEditModel::kEditTitle : ContactEditModel::kNewTitle;
  }
  Gtk::Widget* stackContent() override { return this; }
  // Something typed or chosen differs from what the form opened with.
  bool hasUnsavedChanges() const override;

  platform::Task<void> save();
  platform::Task<void> remove();

 private:
  void addField(const char* label, Gtk::Widget& field, Gtk::Label* error = nullptr,
                const char* help = nullptr);
  std::optional<std::string> chosenLine() const;
  std::optional<std::string> chosenRingtone() const;
  void fitNoteToTwoLines();
  // What the fields hold now: name, number, note, line and ringtone.
  using Shown = std::tuple<std::string, std::string, std::string, std::optional<std::string>,
                           std::optional<std::string>>;
  Shown shown() const;

  std::optional<Contact> contact_;
  std::vector<ContactLineChoice> lines_;
  // The stored line kept while the drop-down shows the first entry for a
  // line that no longer exists, until the operator picks another.
  std::optional<std::string> keptLine_;
  bool lineTouched_ = false;
  Shown opened_;
  Gtk::ScrolledWindow scroller_;
  VelkiraReadableWidth width_;  // the fields keep a readable length on a wide window
  Gtk::Box form_{Gtk::ORIENTATION_VERTICAL, 6};
  Gtk::Entry name_, number_;
  Gtk::Label nameError_, numberError_;
  Gtk::ComboBoxText line_;
  std::unique_ptr<RingtoneField> ringtone_;
  Gtk::TextView note_;
  // The note shows at most two lines; a longer one scrolls inside.
  Gtk::ScrolledWindow noteScroll_;
  Gtk::Button save_{"Guardar"};
  Gtk::Button delete_;
  std::vector<std::unique_ptr<Gtk::Label>> labels_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
