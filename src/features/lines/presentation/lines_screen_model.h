#pragma once
// LinesScreenModel: what the lines screen shows and what its controls do,
// without gtkmm. present() computes the whole display state from the lines'
// providers and the screen's own selection; the widget maps it onto its
// widgets and keeps one row per line id, updating only the rows whose view
// changed. Commands return the toast they end with (none when the screen no
// longer needs one), so the widget shows it only while it still exists.
#include "src/features/account/domain/keyring_state.h"
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/audio/domain/audio_profile.h"
#include "src/features/call/presentation/toast_sink.h"
#include "src/features/centrals/domain/central.h"
#include "src/features/lines/data/line_modes_repository.h"
#include "src/features/lines/domain/line_mode.h"
#include "src/features/lines/domain/line_status.h"
#include "src/features/settings/domain/cascade.h"
#include "velkira/src/core/result.h"
#include "velkira/src/data/velkira_date_time.h"

namespace tavrin {

struct LineToast {
  std::string text;
  ToastType type = ToastType::info;
  bool operator==(const LineToast&) const = default;
};

struct LineFilterChip {
  LineFilter filter = LineFilter::all;
  std::string label;  // "Sonando (2)"
  bool selected = false;
  bool operator==(const LineFilterChip&) const = default;
};

struct LineTagChip {
  std::string tag;
  bool selected = false;
  bool operator==(const LineTagChip&) const = default;
};

// A button of a row (inline) or an item of its menu.
struct LineActionView {
  LineAction action = LineAction::call;
  std::string label;    // the action's label: the accessible name of a button
  std::string tooltip;  // what an inline button says of itself
  bool active = false;  // the line's mode, or the default line for setDefault
  bool enabled = true;
  bool isMode = false;  // a tick item in the menu
  bool operator==(const LineActionView&) const = default;
};

enum class LineIcon { line, call, ringing };

struct LineRowView {
  std::string id;
  std::string title;
  std::string statusText;  // the avatar's tooltip
  LineIcon icon = LineIcon::line;
  RegistrationStatus registration = RegistrationStatus::unregistered;
  bool ringing = false;
  bool isDefault = false;
  // The active mode's action when it is not inline, shown beside the title.
  std::optional<LineAction> modeBadge;
  std::string modeBadgeTooltip;
  bool details = false;
  // Under the title, whatever the details: why an automatic line is not
  // registered yet ("Espera al llavero del sistema para registrarse").
  std::string waitNote;
  std::string subtitle;                     // "u-a · Sede Norte · Ventas, Soporte"
  std::string lastCallText;                 // "Sin llamadas"
  std::optional<std::string> answerCallId;  // "Atender" while ringing
  std::vector<LineActionView> inlineActions;
  std::vector<LineActionView> menu;  // "Más acciones"
  bool switchOn = false;
  std::string switchTooltip;
  bool selectionMode = false;
  bool selected = false;
  bool operator==(const LineRowView&) const = default;
};

struct LinesScreenView {
  std::vector<LineFilterChip> filters;
  std::vector<LineTagChip> tags;
  bool detailsShown = false;
  LineSort sort = LineSort::name;
  int activeFilters = 0;
  std::optional<std::string> emptyText;  // instead of rows
  std::vector<LineRowView> rows;         // the visible lines, in order
  int selectedCount = 0;
  std::string selectionText;  // "2 seleccionadas"
  std::string query;
  bool operator==(const LinesScreenView&) const = default;
};

// The avatar's tooltip: "Sonando", "En llamada", "Sin registrar",
// "Registrando…", "Registrada" or "Error: <message>".
std::string lineStatusText(const LineStatus& status);

// "Sin llamadas", or "Última: ↙ 300 (Ana) · 09:05 · Atendida"; the time has
// the day and month in front when the call did not start today.
std::string lastCallText(const std::optional<CallLogEntry>& entry, const VelkiraDateTime& now);

// "Registradas: 3", or "Registradas: 2 de 3" (an error) when some failed.
LineToast bulkToast(const std::string& verb, int total, int failures);

struct LineRowContext {
  bool narrow = false;  // the window is narrower than kNarrowWidth
  bool details = false;
  bool selectionMode = false;
  bool selected = false;
  std::string centralTitle{};  // the line's central as shown, or "" without one
  // The audio profile that applies to the line and where it comes from.
  std::optional<Resolved<AudioProfile>> audioProfile{};
  // Why the line's password is not at hand, as far as the keyring goes
  // (lineWait): it registers once the keyring answers, or there is none.
  LineKeyringWait keyringWait = LineKeyringWait::none;
};

// The audio-profile action's tooltip: "Perfil de audio: Vincha", followed by
// " (heredado)" unless the profile is chosen for the line itself.
std::string audioProfileTooltip(const Resolved<AudioProfile>& profile);

LineRowView presentLineRow(const LineStatus& status, LineMode mode, const LineActionSet& visible,
                           const LineRowContext& context, const VelkiraDateTime& now);

class LinesScreenModel : public std::enable_shared_from_this<LinesScreenModel> {
 public:
  static constexpr int kNarrowWidth = 640;
  static constexpr const char* kSearchHint = "Buscar por nombre, interno, central o etiqueta";
  static constexpr const char* kNoLines =
      "Todavía no hay líneas. Agregá una, o importá un JSON de cuentas desde Ajustes.";
  static constexpr const char* kNoMatch = "Ninguna línea coincide con la búsqueda";
  static constexpr const char* kNeedGreeting = "Primero grabá o elegí el mensaje del contestador";

  enum class Bulk { registerLines, unregisterLines };

  // What a command asks the screen to open.
  struct Links {
    std::function<void(const std::string& lineId)> autoAnswer{};  // the line's answering machine
    std::function<void(const std::string& lineId)> edit{};        // the line's editor
    std::function<void(const std::string& lineId)> audioProfile{};
  };

  explicit LinesScreenModel(platform::state::Container& container);

  LinesScreenView present() const;

  void setNarrow(bool narrow) { narrow_ = narrow; }
  bool narrow() const { return narrow_; }
  void setLinks(Links links) { links_ = std::move(links); }

  // The head.
  void setQuery(const std::string& query);
  void chooseFilter(LineFilter filter);
  void toggleTag(const std::string& tag);  // a tag chip
  void chooseSort(LineSort sort);
  void toggleDetails();

  // The selection.
  const std::set<std::string>& selection() const { return selected_; }
  void toggleSelected(const std::string& lineId);
  void selectAllVisible();
  void clearSelection() { selected_.clear(); }
  // Empties the selection at once, runs the operation for every selected line
  // at the same time and ends with the summary toast.
  platform::Task<LineToast> bulk(Bulk what);
  platform::Task<LineToast> tagSelected(std::string tag);

  // A row. Each ends with the toast to show, if any.
  platform::Task<std::optional<LineToast>> perform(std::string lineId, LineAction action);
  platform::Task<std::optional<LineToast>> answer(std::string lineId, std::string callId);
  platform::Task<std::optional<LineToast>> setActive(std::string lineId, bool on);
  // A tap on the row: toggles the selection in selection mode, else opens the editor.
  void tap(const std::string& lineId);

 private:
  std::optional<LineStatus> statusOf(const std::string& lineId) const;
  platform::Task<LineToast> runBulk(std::vector<std::string> ids, std::string verb,
                                    std::function<platform::Task<Result<void>>(std::string)> op);

  platform::state::Container& container_;
  std::set<std::string> selected_;
  bool narrow_ = false;
  Links links_;
};

}  // namespace tavrin
