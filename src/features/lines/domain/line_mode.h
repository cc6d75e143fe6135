#pragma once
// LineMode: what happens to a line's incoming calls. LineAction: what a line
// row can offer; the mode actions switch the line to their mode.
//
// Both are stored by name (the enumerator's own spelling) and carry the Spanish
// label the screens show.
#include <array>
#include <optional>
#include <string_view>

namespace tavrin {

enum class LineMode {
  normal,
  doNotDisturb,
  autoAnswer,
  autoHangup,
  silentAnswer,
  answeringMachine
};

inline constexpr std::array<LineMode, 6> kLineModes{
    LineMode::normal,     LineMode::doNotDisturb, LineMode::autoAnswer,
    LineMode::autoHangup, LineMode::silentAnswer, LineMode::answeringMachine};

const char* labelOf(LineMode mode);  // "Normal: suena"
const char* nameOf(LineMode mode);   // "doNotDisturb"
std::optional<LineMode> lineModeNamed(std::string_view name);

enum class LineAction {
  call,
  doNotDisturb,
  answeringMachine,
  audioProfile,
  autoAnswer,
  autoHangup,
  silentAnswer,
  setDefault,
  edit,
  select
};

inline constexpr std::array<LineAction, 10> kLineActions{
    LineAction::call,         LineAction::doNotDisturb, LineAction::answeringMachine,
    LineAction::audioProfile, LineAction::autoAnswer,   LineAction::autoHangup,
    LineAction::silentAnswer, LineAction::setDefault,   LineAction::edit,
    LineAction::select};

const char* labelOf(LineAction action);  // "Llamar desde esta línea"
const char* nameOf(LineAction action);   // "audioProfile"
std::optional<LineAction> lineActionNamed(std::string_view name);
// The mode a mode action switches the line to; none for the other actions.
std::optional<LineMode> modeOf(LineAction action);

}  // namespace tavrin
