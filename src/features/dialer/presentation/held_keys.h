#pragma once
// Which keys are held down, to tell a key's first press from the presses the
// window system repeats while the key stays down: GTK 3 delivers a repeat as
// another press with no release between, so holding "5" would type "5555".
// The dialer and the in-call keypad take only the first press.
#include <cstdint>
#include <map>

namespace tavrin {

class HeldKeys {
 public:
  // Repeats come every few tens of milliseconds after a first delay of well
  // under a second; a press of a key still marked down that comes later than
  // this after its last one is a new press whose release went to another
  // window (the operator switched windows with the key down).
  static constexpr std::uint32_t kRepeatWindowMs = 1500;

  // Records a press of the key (the event's hardware key code) at timeMs (the
  // event's time); true when it is a first press, false when it repeats one.
  bool press(unsigned keycode, std::uint32_t timeMs);
  void release(unsigned keycode);
  void clear() { down_.clear(); }

 private:
  std::map<unsigned, std::uint32_t> down_;  // key code -> time of its last press
};

}  // namespace tavrin
