#pragma once
// The twelve keys, digits with their letters, in rows of three. A tap calls
// back with the digit ("0" for the 0 key: "+" is typed on the keyboard). The
// highlighted key is drawn pressed (the key flash). With expand the rows take
// the whole width; else every key is a square of the key size.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/grid.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace tavrin {

class Dialpad : public Gtk::Grid {
 public:
  using OnKey = std::function<void(const std::string& digit)>;
  Dialpad(OnKey onKey, int keySize, bool expand);

  void setHighlighted(const std::optional<std::string>& key);
  const std::optional<std::string>& highlighted() const { return highlighted_; }
  // Key height (and width without expand), for a scaled dialer.
  void setKeySize(int keySize);
  Gtk::Button* key(const std::string& digit);

 private:
  OnKey onKey_;
  int keySize_;
  bool expand_;
  std::optional<std::string> highlighted_;
  std::map<std::string, Gtk::Button*> keys_;
};

}  // namespace tavrin
