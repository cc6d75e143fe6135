#pragma once
// The body of the "Llamar con" dialog: the count of lines, the search and the
// sections of line tiles; a tile picks its line. A long list of lines is
// made a part per step of the main loop.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/state/container.h"
#include "src/features/outgoing/presentation/line_picker_view.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"

namespace tavrin {

class LinePickerContent : public Gtk::Box {
 public:
  LinePickerContent(platform::state::Container& container, std::optional<std::string> proposed,
                    std::function<void(std::string)> onPick);

 public:
  // The list's height limit before the content stands in a window.
  static constexpr int kFallbackListHeight = 360;
  // Tiles of the other lines made at most in one step of the main loop.
  static constexpr std::size_t kTilesPerStep = 40;
  ~LinePickerContent() override {
    windowResized_.disconnect();
    tilesStep_.disconnect();
  }

  int listMaxHeight() const { return scroller_.get_max_content_height(); }

 private:
  void rebuild();
  bool addOthers();
  void addTile(const LinePickerTile& tile);
  void followWindow();
  void fitList(int windowHeight);

  std::optional<std::string> proposed_;
  std::function<void(std::string)> onPick_;
  Gtk::Label count_;
  Gtk::SearchEntry search_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 2};
  bool focused_ = false;
  sigc::connection windowResized_;
  LinePickerView shown_;
  std::size_t tilesMade_ = 0;
  sigc::connection tilesStep_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
