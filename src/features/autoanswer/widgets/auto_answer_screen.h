#pragma once
// AutoAnswerScreen: the answering machine of one line, every change saved at
// once (a slider at every step). Its content only: the heading (title
// "Contestador automático", the line's title as subtitle) is data for the
// stack screen that hosts it. "Grabar nueva" and "Administrar grabaciones"
// are handed to the host, which opens the greeting editor and the list.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scale.h>
#include <gtkmm/switch.h>

#include <array>
#include <functional>
#include <memory>

#include "platform/state/container.h"
#include "src/features/autoanswer/presentation/auto_answer_screen_model.h"
#include "src/features/autoanswer/presentation/screen_heading.h"
#include "src/features/autoanswer/widgets/audio_play_button.h"
#include "tavrin_sip/src/sip_account.h"
#include "velkira/src/ui/widgets/velkira_card.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"

namespace tavrin {

class AutoAnswerScreen : public Gtk::Box {
 public:
  struct Links {
    // "Grabar nueva": opens the greeting editor, which calls `saved` with the
    // greeting it stored.
    std::function<void(std::function<void(const Greeting&)> saved)> recordNew;
    std::function<void()> manageGreetings;  // "Administrar grabaciones"
  };

  AutoAnswerScreen(platform::state::Container& container, SipAccount line, Links links = {});

  ScreenHeading heading() const;
  const AutoAnswerScreenState& state() const { return state_; }

 private:
  void refresh();
  void apply(const AutoAnswerScreenState& s);
  void save(const AutoAnswerConfig& config);
  void recorded(const Greeting& greeting);
  AutoAnswerConfig config() const;
  const GreetingLibrary& library() const;

  SipAccount line_;
  Links links_;
  AutoAnswerScreenState state_;
  bool applying_ = false;

  Gtk::Label info_;
  VelkiraCard infoCard_;
  Gtk::Box machineBox_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Box switchRow_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Box switchTexts_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label switchTitle_, switchSubtitle_;
  Gtk::Switch switch_;
  Gtk::Label whenHeading_, delayTitle_, delayValue_;
  Gtk::Scale delay_{Gtk::ORIENTATION_HORIZONTAL};
  VelkiraCard machineCard_;
  Gtk::Box greetingBox_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Label greetingHeading_, greetingLabel_;
  Gtk::ComboBoxText greeting_;
  Gtk::Box greetingButtons_{Gtk::ORIENTATION_HORIZONTAL, 8};
  std::unique_ptr<AudioPlayButton> play_;
  Gtk::Button recordNew_{"Grabar nueva"}, manage_{"Administrar grabaciones"};
  VelkiraCard greetingCard_;
  Gtk::Box afterBox_{Gtk::ORIENTATION_VERTICAL, 6};
  Gtk::Label afterHeading_;
  Gtk::RadioButtonGroup afterGroup_;
  std::array<Gtk::RadioButton, 3> after_;
  Gtk::Label limitTitle_, limitValue_;
  Gtk::Scale limit_{Gtk::ORIENTATION_HORIZONTAL};
  VelkiraCard afterCard_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
