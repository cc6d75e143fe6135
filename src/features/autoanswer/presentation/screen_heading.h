#pragma once
// What a stack screen shows above a feature screen's content: its title, an
// optional subtitle and the header actions, as data, so that whichever stack
// hosts the content can draw them.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrin {

struct ScreenAction {
  std::string tooltip;  // also the action's accessible name
  std::function<void()> run;
};

struct ScreenHeading {
  std::string title;
  std::optional<std::string> subtitle{};
  std::vector<ScreenAction> actions{};
};

}  // namespace tavrin
