#pragma once
// What a stacked screen looks like inside the window until the workspace's
// stack screens host these screens: the frame with its header and footer, and
// in its body a page with the screen's title over its content (scrolled when
// the screen lets its host scroll it), the frame being the window's layer host, so
// that toasts show.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <string>

#include "platform/state/container.h"
#include "tests/support/ui/sample_frame.h"

namespace diagnostics_test {

class StandInStackPage {
 public:
  StandInStackPage(platform::state::Container& container, Gtk::Widget& screen,
                   const std::string& title, bool scrolled)
      : frame_(container) {
    title_.set_text(title);
    title_.set_xalign(0);
    title_.set_margin_start(24);
    title_.set_margin_top(16);
    title_.set_margin_bottom(8);
    title_.get_style_context()->add_class("velkira-text-headline-small");
    page_.pack_start(title_, false, false);
    divider_.get_style_context()->add_class("velkira-divider");
    page_.pack_start(divider_, false, false);
    if (scrolled) {
      scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
      scroller_.add(screen);
      page_.pack_start(scroller_, true, true);
    } else {
      page_.pack_start(screen, true, true);
    }
    page_.set_vexpand(true);
    for (Gtk::Widget* placeholder : frame_.body().get_children())
      frame_.body().remove(*placeholder);
    frame_.body().pack_start(page_, true, true);
    frame_.shell().show_all();
  }

  // The frame, which is also the window's layer host.
  VelkiraAppShell& root() { return frame_.shell(); }

 private:
  testing_support::SampleFrame frame_;
  Gtk::Box page_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label title_;
  Gtk::Separator divider_;
  Gtk::ScrolledWindow scroller_;
};

}  // namespace diagnostics_test
