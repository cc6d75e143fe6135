#include "src/features/settings/widgets/hosted_screen.h"

namespace tavrin {

HostedScreen::HostedScreen(std::unique_ptr<Gtk::Widget> content, Title title, bool scroll,
                           std::optional<std::string> subtitle)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      title_(std::move(title)),
      subtitle_(std::move(subtitle)),
      content_(std::move(content)) {
  content_->set_vexpand(true);
  content_->set_hexpand(true);
  if (scroll) {
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_.add(*content_);
    pack_start(scroller_, true, true);
  } else {
    pack_start(*content_, true, true);
  }
  show_all();
}

HostedScreen::~HostedScreen() {
  // The content goes before its scroller, which would otherwise still hold it.
  if (auto* parent = content_->get_parent()) parent->remove(*content_);
}

}  // namespace tavrin
