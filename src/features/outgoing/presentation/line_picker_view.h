#pragma once
// What the line picker lists: the registered lines sorted by title, the
// default line, the suggested one and the others matching the search. No gtkmm.
#include <optional>
#include <string>
#include <vector>

#include "src/features/account/domain/sip_account_model.h"
#include "src/features/call/presentation/sip_state.h"

namespace tavrin {

struct LinePickerTile {
  std::string id;
  std::string title;
  std::string subtitle;  // "user@domain · llamando · badge"
  bool isDefault = false;
  bool enabled = true;
};

struct LinePickerView {
  std::string countText;  // "3 líneas activas"
  bool focusSearch = false;
  bool noLines = false;
  std::optional<LinePickerTile> defaultTile;    // under "POR DEFECTO"
  std::optional<LinePickerTile> suggestedTile;  // under "SUGERIDA"
  std::string othersHeading;                    // "ACTIVAS" or "RESULTADOS"
  std::vector<LinePickerTile> others;
};

LinePickerView linePickerView(const SipState& sip, const std::vector<SipAccountModel>& accounts,
                              const std::optional<SipAccount>& defaultLine,
                              const std::optional<std::string>& proposed,
                              const std::string& search);

}  // namespace tavrin
