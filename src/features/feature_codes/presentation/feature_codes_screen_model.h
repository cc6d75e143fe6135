#pragma once
// What the feature-code screens show and do, without widgets: the list of one
// level (the general codes, or one central's resolved codes) with each row's
// texts and options, the level choice, the reset questions; the form of one
// code with its titles, note, delete button, checks and the code it saves.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/centrals/domain/central.h"
#include "src/features/feature_codes/domain/feature_code.h"

namespace tavrin {

// The options a row offers at a central's level.
enum class FeatureCodeRowAction { personalize, edit, hide, backToGeneral, showAgain };

struct FeatureCodeRow {
  ResolvedFeatureCode resolved;
  std::string code;  // the effective code as stored, "{}" included
  std::string label;
  std::string subtitle;  // "Personalizado en esta central · general: *72{} · Se marca · ..."
  bool enabled = true;   // a hidden code's row is dimmed and does nothing
  std::vector<FeatureCodeRowAction> menu;  // empty: no options button
  bool operator==(const FeatureCodeRow&) const = default;
};

struct FeatureCodeGroupView {
  std::string heading;  // the group in upper case
  std::vector<FeatureCodeRow> rows;
  bool operator==(const FeatureCodeGroupView&) const = default;
};

// One entry of "Códigos de": the general list (id none) or a central.
struct FeatureCodeLevel {
  std::optional<std::string> centralId;
  std::string title;
  bool operator==(const FeatureCodeLevel&) const = default;
};

// A confirmation: its title, text and confirming button.
struct FeatureCodeQuestion {
  std::string title;
  std::string text;
  std::string confirm;
  bool operator==(const FeatureCodeQuestion&) const = default;
};

struct FeatureCodesScreenState {
  // The level shown: a central that no longer exists falls back to general.
  std::optional<std::string> centralId;
  std::optional<std::string> centralTitle;
  std::vector<FeatureCodeLevel> levels;
  std::size_t shownLevel = 0;
  std::string intro;
  std::string addLabel;    // "Agregar código" / "Agregar código de esta central"
  std::string resetLabel;  // "Restaurar predeterminados" / "Volver a los generales"
  std::vector<FeatureCodeGroupView> groups;
  bool operator==(const FeatureCodesScreenState&) const = default;
};

struct FeatureCodesScreenModel {
  static constexpr const char* kTitle = "Códigos de la central";
  static constexpr const char* kLevelCaption = "Códigos de";
  static constexpr const char* kGeneralLevel = "General (todas las centrales)";
  static constexpr const char* kOptions = "Opciones en esta central";

  static FeatureCodesScreenState compute(const std::vector<FeatureCode>& all,
                                         const std::vector<Central>& centrals,
                                         const std::optional<std::string>& centralId);
  static const char* actionLabel(FeatureCodeRowAction action);
  // The question of the second button at that level.
  static FeatureCodeQuestion resetQuestion(const std::optional<std::string>& centralId,
                                           const std::optional<std::string>& centralTitle);
  // "Ocultar en esta central" saves this: a copy of the general code with the
  // central's id, hidden (it replaces an override of the same code).
  static FeatureCode hidingEntry(const ResolvedFeatureCode& row, const std::string& centralId);
  // Hide, show again and back to general at a central's level (the others open
  // the form).
  static platform::Task<void> apply(platform::state::Container& container,
                                    FeatureCodeRowAction action, ResolvedFeatureCode row,
                                    std::string centralId);
  // The confirmed reset of that level.
  static platform::Task<void> reset(platform::state::Container& container,
                                    std::optional<std::string> centralId);
};

// The texts of the form, as the operator typed them.
struct FeatureCodeForm {
  std::string label;
  std::string code;
  FeatureCodeKind kind = FeatureCodeKind::dial;
  std::string group = kDefaultFeatureCodeGroup;
  std::string argLabel;
  std::string description;
  bool operator==(const FeatureCodeForm&) const = default;
};

struct FeatureCodeFormErrors {
  std::optional<std::string> label;
  std::optional<std::string> code;
  bool any() const { return label || code; }
};

class FeatureCodeEditModel {
 public:
  static constexpr const char* kRequired = "Obligatorio";
  static constexpr const char* kCodeHelp = "Con {} donde va un dato, p. ej. *72{}";

  enum class DeleteButton { none, backToGeneral, deleteCode };

  FeatureCodeEditModel(std::optional<FeatureCode> code, std::optional<std::string> centralId,
                       std::optional<std::string> centralTitle, bool overridesGeneral = false);

  const std::optional<FeatureCode>& code() const { return code_; }
  const std::optional<std::string>& centralId() const { return centralId_; }
  // At a central's level, editing a general code: saving makes the central's
  // own version of it.
  bool personalizing() const;
  std::string title() const;     // "Nuevo código", "Personalizar código", "Editar código"
  std::string subtitle() const;  // "General" or the central's title
  FeatureCodeForm initialForm() const;
  // The note under "Guardar" while personalizing.
  std::optional<std::string> note() const;
  DeleteButton deleteButton() const;
  FeatureCodeQuestion deleteQuestion() const;

  static FeatureCodeFormErrors validate(const FeatureCodeForm& form);
  // The code to save: its id (or "custom-" and nowMicros for a new one), the
  // level's central, trimmed texts, "Otros" for an empty group.
  FeatureCode build(const FeatureCodeForm& form, std::int64_t nowMicros) const;

 private:
  std::optional<FeatureCode> code_;
  std::optional<std::string> centralId_;
  std::optional<std::string> centralTitle_;
  bool overridesGeneral_;
};

}  // namespace tavrin
