#pragma once
// The body of the "Llamar con" dialog: the count of lines, the search and the
// sections of line tiles; a tile picks its line.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/state/container.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"

namespace tavrin {

class LinePickerContent : public Gtk::Box {
 public:
  LinePickerContent(platform::state::Container& container, std::optional<std::string> proposed,
                    std::function<void(std::string)> onPick);

 private:
  void rebuild();

  std::optional<std::string> proposed_;
  std::function<void(std::string)> onPick_;
  Gtk::Label count_;
  Gtk::SearchEntry search_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 2};
  bool focused_ = false;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
