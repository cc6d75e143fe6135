/*
 * Builds a grid of four rows by three columns from a fixed table of key faces and reports each
 * click through the callback given to the constructor. The grid's widget tree owns the buttons;
 * keys_ only keeps plain pointers to them by digit, which sizing and highlighting use later. The
 * highlight is a style class that moves from one button to another.
 */
#include "src/features/dialer/widgets/dialpad.h"

#include <gtkmm/label.h>

#include "velkira/src/ui/theme/velkira_haptic_x.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"

namespace tavrin {
namespace {

struct KeyFace {
  const char* digit;
  const char* letters;
};

constexpr KeyFace kKeys[4][3] = {
    {{"1", ""}, {"2", "ABC"}, {"3", "DEF"}},
    {{"4", "GHI"}, {"5", "JKL"}, {"6", "MNO"}},
    {{"7", "PQRS"}, {"8", "TUV"}, {"9", "WXYZ"}},
    {{"*", ""}, {"0", "+"}, {"#", ""}},
};

}  // namespace

Dialpad::Dialpad(OnKey onKey, int keySize, bool expand)
    : onKey_(std::move(onKey)), keySize_(keySize), expand_(expand) {
  get_style_context()->add_class("tavrin-dialpad");
  const int gap = expand ? 8 : 4;
  set_row_spacing(gap);
  set_column_spacing(gap);
  set_column_homogeneous(expand);
  set_halign(expand ? Gtk::ALIGN_FILL : Gtk::ALIGN_CENTER);
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 3; ++col) {
      const KeyFace& face = kKeys[row][col];
      auto* button = Gtk::make_managed<Gtk::Button>();
      // A click leaves the keyboard focus where it was, so a field being typed in keeps it.
      button->set_focus_on_click(false);
      button->get_style_context()->add_class("tavrin-dialpad-key");
      auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
      box->set_valign(Gtk::ALIGN_CENTER);
      auto* digit = Gtk::make_managed<Gtk::Label>();
      digit->set_text(face.digit);
      digit->get_style_context()->add_class("tavrin-key-digit");
      box->pack_start(*digit, false, false);
      // The 1, * and # keys have no letters and get a single label.
      if (*face.letters) {
        auto* letters = Gtk::make_managed<Gtk::Label>();
        letters->set_text(face.letters);
        letters->get_style_context()->add_class("tavrin-key-letters");
        box->pack_start(*letters, false, false);
      }
      button->add(*box);
      button->set_hexpand(expand);
      VelkiraAccessible::setName(*button, face.digit);
      const std::string d = face.digit;
      button->signal_clicked().connect([this, d] {
        VelkiraHapticX::trigger(VelkiraHaptic::selection);
        if (onKey_) onKey_(d);
      });
      // attach takes the column first, the reverse of the table index: "0" is kKeys[3][1] and goes
      // to column 1, row 3.
      attach(*button, col, row);
      keys_[d] = button;
    }
  }
  // Must follow the loop, because it sizes the buttons it finds in keys_.
  setKeySize(keySize);
}

void Dialpad::setKeySize(int keySize) {
  keySize_ = keySize;
  // A width of -1 sets no minimum, so the expanding columns decide it.
  for (auto& [digit, button] : keys_) button->set_size_request(expand_ ? -1 : keySize, keySize);
}

void Dialpad::setHighlighted(const std::optional<std::string>& key) {
  if (key == highlighted_) return;
  if (highlighted_) {
    if (auto* b = this->key(*highlighted_))
      b->get_style_context()->remove_class("tavrin-key-flash");
  }
  // Stored even when no button has this name; then nothing is drawn, yet highlighted() returns it.
  highlighted_ = key;
  if (highlighted_) {
    if (auto* b = this->key(*highlighted_)) b->get_style_context()->add_class("tavrin-key-flash");
  }
}

Gtk::Button* Dialpad::key(const std::string& digit) {
  auto it = keys_.find(digit);
  return it == keys_.end() ? nullptr : it->second;
}

}  // namespace tavrin
