#include "src/features/lines/domain/line_mode.h"

namespace tavrin {

const char* labelOf(LineMode mode) {
  switch (mode) {
    case LineMode::normal:
      return "Normal: suena";
    case LineMode::doNotDisturb:
      return "No molestar";
    case LineMode::autoAnswer:
      return "Autoatender";
    case LineMode::autoHangup:
      return "Autocortar";
    case LineMode::silentAnswer:
      return "Atención silenciosa";
    case LineMode::answeringMachine:
      return "Contestador";
  }
  return "";
}

const char* nameOf(LineMode mode) {
  switch (mode) {
    case LineMode::normal:
      return "normal";
    case LineMode::doNotDisturb:
      return "doNotDisturb";
    case LineMode::autoAnswer:
      return "autoAnswer";
    case LineMode::autoHangup:
      return "autoHangup";
    case LineMode::silentAnswer:
      return "silentAnswer";
    case LineMode::answeringMachine:
      return "answeringMachine";
  }
  return "";
}

std::optional<LineMode> lineModeNamed(std::string_view name) {
  for (LineMode mode : kLineModes) {
    if (name == nameOf(mode)) return mode;
  }
  return std::nullopt;
}

const char* labelOf(LineAction action) {
  switch (action) {
    case LineAction::call:
      return "Llamar desde esta línea";
    case LineAction::doNotDisturb:
      return "No molestar";
    case LineAction::answeringMachine:
      return "Contestador";
    case LineAction::audioProfile:
      return "Perfil de audio";
    case LineAction::autoAnswer:
      return "Autoatender";
    case LineAction::autoHangup:
      return "Autocortar";
    case LineAction::silentAnswer:
      return "Atención silenciosa";
    case LineAction::setDefault:
      return "Usar por defecto";
    case LineAction::edit:
      return "Editar";
    case LineAction::select:
      return "Seleccionar";
  }
  return "";
}

const char* nameOf(LineAction action) {
  switch (action) {
    case LineAction::call:
      return "call";
    case LineAction::doNotDisturb:
      return "doNotDisturb";
    case LineAction::answeringMachine:
      return "answeringMachine";
    case LineAction::audioProfile:
      return "audioProfile";
    case LineAction::autoAnswer:
      return "autoAnswer";
    case LineAction::autoHangup:
      return "autoHangup";
    case LineAction::silentAnswer:
      return "silentAnswer";
    case LineAction::setDefault:
      return "setDefault";
    case LineAction::edit:
      return "edit";
    case LineAction::select:
      return "select";
  }
  return "";
}

std::optional<LineAction> lineActionNamed(std::string_view name) {
  for (LineAction action : kLineActions) {
    if (name == nameOf(action)) return action;
  }
  return std::nullopt;
}

std::optional<LineMode> modeOf(LineAction action) {
  switch (action) {
    case LineAction::doNotDisturb:
      return LineMode::doNotDisturb;
    case LineAction::answeringMachine:
      return LineMode::answeringMachine;
    case LineAction::autoAnswer:
      return LineMode::autoAnswer;
    case LineAction::autoHangup:
      return LineMode::autoHangup;
    case LineAction::silentAnswer:
      return LineMode::silentAnswer;
    default:
      return std::nullopt;
  }
}

}  // namespace tavrin
