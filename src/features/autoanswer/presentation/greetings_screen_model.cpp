#include "src/features/autoanswer/presentation/greetings_screen_model.h"

#include <algorithm>
#include <cctype>

#include "src/features/call/presentation/call_texts.h"

namespace tavrin {

std::vector<GreetingCard> GreetingsScreenModel::cards(const GreetingLibrary& library,
                                                      const OrderedMap<AutoAnswerConfig>& configs) {
  std::vector<GreetingCard> out;
  for (const Greeting& g : library.greetings) {
    GreetingCard card{g.id, g.name, g.path, formatDuration(g.duration), library.generalId == g.id,
                      0};
    for (const auto& [lineId, config] : configs) {
      if (config.greetingId == g.id) ++card.lines;
    }
    if (card.general) card.details += " · General";
    if (card.lines > 0) {
      card.details +=
          " · propia de " + std::to_string(card.lines) + (card.lines == 1 ? " línea" : " líneas");
    }
    out.push_back(std::move(card));
  }
  return out;
}

std::string GreetingsScreenModel::deleteQuestion(const GreetingCard& card) {
  std::string text = "Se borra \"" + card.name + "\".";
  if (card.lines == 1) {
    text += " La línea que la usaba pasa a la general.";
  } else if (card.lines > 1) {
    text += " Las " + std::to_string(card.lines) + " líneas que la usaban pasan a la general.";
  }
  return text;
}

GreetingEditState GreetingEditModel::present() const {
  GreetingEditState s;
  s.title = editing ? "Editar grabación" : "Nueva grabación";
  const bool recording = recordingElapsed.has_value();
  if (recording) {
    s.audioTitle = "Grabando… " + formatDuration(*recordingElapsed);
    s.audioSubtitle = "Hablá cerca del micrófono; tocá Detener al terminar";
    s.mainButton = "Detener";
  } else if (!audioPath) {
    s.audioTitle = "Sin audio";
    s.mainButton = "Grabar";
  } else {
    s.audioTitle = "Audio de " + formatDuration(audioDuration);
    s.mainButton = "Volver a grabar";
  }
  s.showPlay = audioPath.has_value() && !recording;
  s.importEnabled = !recording;
  const bool named =
      std::any_of(name.begin(), name.end(), [](unsigned char c) { return !std::isspace(c); });
  s.saveEnabled = !recording && audioPath.has_value() && named;
  return s;
}

std::string GreetingEditModel::nameFromFile(const std::string& fileName) {
  if (fileName.size() >= 4) {
    std::string ending = fileName.substr(fileName.size() - 4);
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ending == ".wav") return fileName.substr(0, fileName.size() - 4);
  }
  return fileName;
}

}  // namespace tavrin
