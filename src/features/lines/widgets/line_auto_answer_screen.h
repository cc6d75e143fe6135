#pragma once
// The answering machine of one line as a stack screen: the lines screen opens
// it when the operator picks the answering machine for a line that has no
// greeting yet.
#include <gtkmm/scrolledwindow.h>

#include <memory>

#include "platform/state/container.h"
#include "src/features/autoanswer/widgets/auto_answer_screen.h"
#include "velkira/src/ui/navigation/velkira_stackable.h"

namespace tavrin {

class LineAutoAnswerScreen : public Gtk::ScrolledWindow, public VelkiraStackable {
 public:
  LineAutoAnswerScreen(platform::state::Container& container, SipAccount line);

  std::string stackTitle() const override { return content_.heading().title; }
  std::optional<std::string> stackSubtitle() const override { return content_.heading().subtitle; }
  Gtk::Widget* stackContent() override { return this; }

 private:
  AutoAnswerScreen content_;
};

}  // namespace tavrin
