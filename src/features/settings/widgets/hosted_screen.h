#pragma once
// HostedScreen: puts another feature's content widget in the settings stack.
// Those widgets carry no header of their own; this gives the stack their
// title (asked again whenever the stack redraws the header) and, where the
// content does not scroll itself, a scrolled window around it.
#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "velkira/src/ui/navigation/velkira_stackable.h"

namespace tavrin {

class HostedScreen : public Gtk::Box, public VelkiraStackable {
 public:
  using Title = std::function<std::string()>;

  // content: owned. scroll: wraps it in a vertical scroller.
  HostedScreen(std::unique_ptr<Gtk::Widget> content, Title title, bool scroll,
               std::optional<std::string> subtitle = std::nullopt);
  ~HostedScreen() override;

  std::string stackTitle() const override { return title_(); }
  std::optional<std::string> stackSubtitle() const override { return subtitle_; }
  Gtk::Widget* stackContent() override { return this; }
  bool hasUnsavedChanges() const override { return unsaved_ && unsaved_(); }
  Gtk::Widget& content() { return *content_; }
  // For content with fields: whether it holds what the operator typed or
  // chose and has not saved (an Escape then keeps the screen).
  void setUnsavedChanges(std::function<bool()> unsaved) { unsaved_ = std::move(unsaved); }

 private:
  Title title_;
  std::optional<std::string> subtitle_;
  std::function<bool()> unsaved_;
  Gtk::ScrolledWindow scroller_;
  std::unique_ptr<Gtk::Widget> content_;
};

}  // namespace tavrin
