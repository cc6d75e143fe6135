/*
 * Computes what the feature-code settings show and carries out the row actions. compute picks the
 * level, general or one central, resolves the codes for it and builds rows with a subtitle, a menu
 * and a group heading. apply and reset turn a choice into changes on the shared notifier, where
 * hiding is a save and undoing is a remove. FeatureCodeEditModel serves the form: it fills it from
 * an entry, checks it, and builds the entry for the level it was opened on.
 */
#include "src/features/feature_codes/presentation/feature_codes_screen_model.h"

#include <glib.h>

#include <utility>

#include "src/features/feature_codes/data/feature_codes_notifier.h"
#include "tavrin_sip/src/sip_text.h"

namespace tavrin {
namespace {

std::string upper(const std::string& text) {
  // Unicode-aware, so accented letters change too: "Buzón" gives "BUZÓN". GLib allocates the
  // result, which must be released with g_free; that accepts null.
  gchar* up = g_utf8_strup(text.c_str(), static_cast<gssize>(text.size()));
  std::string out = up ? up : text;
  g_free(up);
  return out;
}

// Turns blank form text into an unset optional, so an empty field is stored as absent and not as
// an empty string.
std::optional<std::string> orNone(const std::string& text) {
  std::string t = std::string(sip_text::trimBlanks(text));
  if (t.empty()) return std::nullopt;
  return t;
}

const char* originText(FeatureCodeOrigin origin) {
  switch (origin) {
    case FeatureCodeOrigin::general:
      return "General";
    case FeatureCodeOrigin::overridden:
      return "Personalizado en esta central";
    case FeatureCodeOrigin::hidden:
      return "Oculto en esta central";
    case FeatureCodeOrigin::centralOnly:
      break;
  }
  return "Solo de esta central";
}

// Example for a central that dials "*21{}" where the general code is "*72{}", with argLabel
// "Destino" and no description: "Personalizado en esta central · general: *72{} · Se marca · pide:
// Destino". On the general level the first two parts are missing.
std::string subtitleOf(const ResolvedFeatureCode& r, bool centralLevel) {
  std::vector<std::string> parts;
  const FeatureCode& c = r.code;
  if (centralLevel) parts.emplace_back(originText(r.origin));
  if (r.origin == FeatureCodeOrigin::overridden && r.base)
    parts.push_back("general: " + r.base->code);
  parts.emplace_back(c.kind == FeatureCodeKind::dial ? "Se marca" : "En llamada");
  if (c.needsArgument()) parts.push_back("pide: " + c.argLabel.value_or("dato"));
  if (c.description) parts.push_back(*c.description);
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += " · ";
    out += p;
  }
  return out;
}

// Hidden rows can only be shown again. A central-only row gets an empty menu, since it has no
// general code to return to.
std::vector<FeatureCodeRowAction> menuOf(FeatureCodeOrigin origin) {
  switch (origin) {
    case FeatureCodeOrigin::general:
      return {FeatureCodeRowAction::personalize, FeatureCodeRowAction::hide};
    case FeatureCodeOrigin::overridden:
      return {FeatureCodeRowAction::edit, FeatureCodeRowAction::backToGeneral,
              FeatureCodeRowAction::hide};
    case FeatureCodeOrigin::hidden:
      return {FeatureCodeRowAction::showAgain};
    case FeatureCodeOrigin::centralOnly:
      break;
  }
  return {};
}

}  // namespace

FeatureCodesScreenState FeatureCodesScreenModel::compute(
    const std::vector<FeatureCode>& all, const std::vector<Central>& centrals,
    const std::optional<std::string>& centralId) {
  FeatureCodesScreenState s;
  s.levels.push_back({std::nullopt, kGeneralLevel});
  for (std::size_t i = 0; i < centrals.size(); ++i) {
    s.levels.push_back({centrals[i].id, centrals[i].title()});
    if (centralId && centrals[i].id == *centralId) {
      // Set only when the id is found among the centrals. An unknown id, such as that of a deleted
      // central, leaves it unset and the general level is shown, so the code below must read
      // s.centralId and not the argument.
      s.centralId = centralId;
      s.centralTitle = centrals[i].title();
      // Index 0 is the general level, so centrals[0] is level 1.
      s.shownLevel = i + 1;
    }
  }
  const bool central = s.centralId.has_value();
  s.intro = central
                ? "Usa los generales y estos cambios: personalizá uno general para que en esta "
                  "central marque otro código, ocultá los que no tiene o agregá los suyos."
                : "Los códigos de teclado comunes a todas las centrales: buzón, desvíos, colas, "
                  "captura... Cada central puede personalizarlos. Un {} en el código es un dato "
                  "que se pide al usarlo (p. ej. *72{} pide el destino del desvío).";
  s.addLabel = central ? "Agregar código de esta central" : "Agregar código";
  s.resetLabel = central ? "Volver a los generales" : "Restaurar predeterminados";
  for (ResolvedFeatureCode& r : resolveFeatureCodes(all, s.centralId)) {
    FeatureCodeRow row;
    row.code = r.code.code;
    row.label = r.code.label;
    row.subtitle = subtitleOf(r, central);
    // Hidden codes stay in the list, disabled, because their row is where they can be shown again.
    row.enabled = r.origin != FeatureCodeOrigin::hidden;
    if (central) row.menu = menuOf(r.origin);
    // Has to be read before r is moved into the row on the next line, like the fields above.
    const std::string heading = upper(r.code.group);
    row.resolved = std::move(r);
    // Compared in upper case, so groups "Colas" and "COLAS" share one heading, unlike in
    // groupFeatureCodes. Groups keep the order of first appearance.
    auto group = s.groups.begin();
    while (group != s.groups.end() && group->heading != heading) ++group;
    if (group == s.groups.end()) {
      s.groups.push_back({heading, {}});
      // push_back may move the elements, so the iterator is taken again.
      group = s.groups.end() - 1;
    }
    group->rows.push_back(std::move(row));
  }
  return s;
}

const char* FeatureCodesScreenModel::actionLabel(FeatureCodeRowAction action) {
  switch (action) {
    case FeatureCodeRowAction::personalize:
      return "Personalizar";
    case FeatureCodeRowAction::edit:
      return "Editar";
    case FeatureCodeRowAction::hide:
      return "Ocultar en esta central";
    case FeatureCodeRowAction::backToGeneral:
      return "Volver al general";
    case FeatureCodeRowAction::showAgain:
      break;
  }
  return "Mostrar de nuevo";
}

// The two questions match the two branches of reset: restoring the general codes, or removing the
// entries of one central.
FeatureCodeQuestion FeatureCodesScreenModel::resetQuestion(
    const std::optional<std::string>& centralId, const std::optional<std::string>& centralTitle) {
  if (!centralId) {
    return {"Restaurar predeterminados",
            "Se pierden los cambios y los códigos agregados a los generales.", "Sí, restaurar"};
  }
  return {"Volver a los generales",
          "Se borran los códigos propios de " + centralTitle.value_or("esta central") +
              ": usa solo los generales.",
          "Sí, borrar"};
}

// Starts from the general code when there is one, so hiding an overridden row drops the central's
// own label and code. The id stays the same and centralId is set, so save replaces the override in
// place or appends a new entry, and the general code is left alone.
FeatureCode FeatureCodesScreenModel::hidingEntry(const ResolvedFeatureCode& row,
                                                 const std::string& centralId) {
  FeatureCode hiding = row.base ? *row.base : row.code;
  hiding.centralId = centralId;
  hiding.hidden = true;
  return hiding;
}

// The row and the central id are taken by value because the coroutine may outlive the caller's
// variables. The container is a reference and has to last until the task ends.
platform::Task<void> FeatureCodesScreenModel::apply(platform::state::Container& container,
                                                    FeatureCodeRowAction action,
                                                    ResolvedFeatureCode row,
                                                    std::string centralId) {
  auto& codes = container.notifier(featureCodesProvider);
  switch (action) {
    case FeatureCodeRowAction::hide: {
      auto saving = codes.save(hidingEntry(row, centralId));
      co_await saving;
      break;
    }
    case FeatureCodeRowAction::showAgain: {
      // Removes the central's hiding entry, not the general code: centralId is part of the match.
      // With that entry gone, the general code resolves as general again.
      auto removing = codes.remove(row.base ? row.base->id : row.code.id, centralId);
      co_await removing;
      break;
    }
    case FeatureCodeRowAction::backToGeneral: {
      // An overridden row carries the central's own entry, so its id with centralId finds exactly
      // that override.
      auto removing = codes.remove(row.code.id, centralId);
      co_await removing;
      break;
    }
    case FeatureCodeRowAction::personalize:
    case FeatureCodeRowAction::edit:
      break;  // the screen opens the form
  }
}

platform::Task<void> FeatureCodesScreenModel::reset(platform::state::Container& container,
                                                    std::optional<std::string> centralId) {
  auto& codes = container.notifier(featureCodesProvider);
  // For a central, removing its entries is enough, as the general codes then apply unchanged. The
  // other branch rebuilds the general list and keeps the entries of centrals.
  if (centralId) {
    auto removing = codes.removeCentral(*centralId);
    co_await removing;
  } else {
    auto resetting = codes.resetToDefaults();
    co_await resetting;
  }
}

FeatureCodeEditModel::FeatureCodeEditModel(std::optional<FeatureCode> code,
                                           std::optional<std::string> centralId,
                                           std::optional<std::string> centralTitle,
                                           bool overridesGeneral)
    : code_(std::move(code)),
      centralId_(std::move(centralId)),
      centralTitle_(std::move(centralTitle)),
      overridesGeneral_(overridesGeneral) {}

// True when the form was opened on a central but holds a general code. Saving then creates a new
// entry for the central instead of editing the one given.
bool FeatureCodeEditModel::personalizing() const {
  return centralId_ && code_ && !code_->centralId;
}

std::string FeatureCodeEditModel::title() const {
  if (!code_) return "Nuevo código";
  return personalizing() ? "Personalizar código" : "Editar código";
}

std::string FeatureCodeEditModel::subtitle() const {
  if (!centralId_) return "General";
  // Without a title the central's id is shown, so the line still tells which level is edited.
  return centralTitle_.value_or(*centralId_);
}

FeatureCodeForm FeatureCodeEditModel::initialForm() const {
  FeatureCodeForm form;
  // A new code starts from the form's own defaults.
  if (!code_) return form;
  form.label = code_->label;
  form.code = code_->code;
  form.kind = code_->kind;
  form.group = code_->group;
  form.argLabel = code_->argLabel.value_or("");
  form.description = code_->description.value_or("");
  return form;
}

std::optional<std::string> FeatureCodeEditModel::note() const {
  if (!personalizing()) return std::nullopt;
  return "Se guarda como código de " + centralTitle_.value_or("esta central") +
         ": reemplaza al general solo en ella. El general no cambia.";
}

FeatureCodeEditModel::DeleteButton FeatureCodeEditModel::deleteButton() const {
  // Delete is offered only for an entry stored on the level being edited. A new code has none, and
  // while personalizing the code has no centralId and the level has one, so they differ and no
  // button appears.
  if (!code_ || code_->centralId != centralId_) return DeleteButton::none;
  // Both remove an entry; the difference is whether a general code takes its place afterwards.
  return overridesGeneral_ ? DeleteButton::backToGeneral : DeleteButton::deleteCode;
}

FeatureCodeQuestion FeatureCodeEditModel::deleteQuestion() const {
  const std::string label = code_ ? code_->label : "";
  if (overridesGeneral_) {
    return {
        "Volver al general",
        "Se borra la versión de esta central de \"" + label + "\" y vuelve a usarse la general.",
        "Sí, borrar"};
  }
  return {"Borrar código",
          "Se borra \"" + label + "\" (" + (code_ ? code_->code : std::string()) + ").",
          "Sí, borrar"};
}

// Only label and code are required, and blanks alone do not count. The other text fields may stay
// empty, since build gives group a default and leaves the rest unset.
FeatureCodeFormErrors FeatureCodeEditModel::validate(const FeatureCodeForm& form) {
  FeatureCodeFormErrors errors;
  if (std::string(sip_text::trimBlanks(form.label)).empty()) errors.label = kRequired;
  if (std::string(sip_text::trimBlanks(form.code)).empty()) errors.code = kRequired;
  return errors;
}

// Expects a form that validate has accepted, because it does not check for an empty label or code
// itself.
FeatureCode FeatureCodeEditModel::build(const FeatureCodeForm& form, std::int64_t nowMicros) const {
  FeatureCode c;
  // Keeping the id is what links an override to its general code. A new code gets one from the
  // given time: 1500 gives "custom-1500", so two new codes on one level need different times or
  // the second save replaces the first.
  c.id = code_ ? code_->id : "custom-" + std::to_string(nowMicros);
  // The level comes from the model and not from code_, so personalizing yields a central's entry
  // and the general one is untouched.
  c.centralId = centralId_;
  c.label = std::string(sip_text::trimBlanks(form.label));
  c.code = std::string(sip_text::trimBlanks(form.code));
  c.kind = form.kind;
  c.group = orNone(form.group).value_or(kDefaultFeatureCodeGroup);
  c.argLabel = orNone(form.argLabel);
  c.description = orNone(form.description);
  // A code saved from the form is always visible, even if the entry it replaces was a hiding one.
  c.hidden = false;
  return c;
}

}  // namespace tavrin
