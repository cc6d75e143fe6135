#pragma once
// What the greetings list and the greeting editor show: the cards of the
// library with their second lines, the deletion's question, and the editor's
// texts and what it allows, all computed from plain state.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "src/features/autoanswer/domain/auto_answer.h"
#include "tavrin_sip/src/ordered_map.h"

namespace tavrin {

struct GreetingCard {
  std::string id;
  std::string name;
  std::string path;
  std::string details;  // "00:05 · General · propia de 2 líneas"
  bool general = false;
  int lines = 0;  // the lines that chose it as their own, on or off
};

struct GreetingsScreenModel {
  static constexpr const char* kTitle = "Grabaciones del contestador";
  static constexpr const char* kIntro =
      "Lo que escucha quien llama cuando atiende el contestador. La general la usan todas las "
      "líneas, salvo las que eligen una propia en su contestador.";
  static constexpr const char* kEmpty = "Todavía no hay grabaciones.";

  static std::vector<GreetingCard> cards(const GreetingLibrary& library,
                                         const OrderedMap<AutoAnswerConfig>& configs);
  // "Se borra "Feriado". Las 2 líneas que la usaban pasan a la general."
  static std::string deleteQuestion(const GreetingCard& card);
};

// The greeting editor's visible state.
struct GreetingEditState {
  std::string title;  // "Nueva grabación" / "Editar grabación"
  std::string audioTitle;
  std::optional<std::string> audioSubtitle;
  std::string mainButton;  // "Grabar", "Volver a grabar", "Detener"
  bool showPlay = false;
  bool importEnabled = true;
  bool saveEnabled = false;
};

struct GreetingEditModel {
  bool editing = false;
  std::string name;
  std::optional<std::string> audioPath;
  std::chrono::microseconds audioDuration{0};
  std::optional<std::chrono::microseconds> recordingElapsed;  // while recording

  GreetingEditState present() const;
  // A recording shorter than half a second is refused.
  static bool longEnough(std::chrono::microseconds recorded) { return recorded.count() > 499'999; }
  // The chosen file's name without a final ".wav" in any letter case.
  static std::string nameFromFile(const std::string& fileName);
};

}  // namespace tavrin
