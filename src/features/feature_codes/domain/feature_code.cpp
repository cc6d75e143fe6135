/*
 * Turns the flat list of general and central entries into what one level really offers, and
 * converts single codes to and from JSON and dialable text. resolveFeatureCodes does the main
 * work: it matches a central's entries to the general ones by id and labels each result with its
 * origin. featureCodesFor drops the hidden results, and groupFeatureCodes splits a list by group
 * name. These functions keep no state; the only shared data is the built-in list, built once on
 * first use.
 */
#include "src/features/feature_codes/domain/feature_code.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "velkira/src/data/velkira_record_fields.h"

namespace tavrin {
namespace {

constexpr std::string_view kPlaceholder = "{}";

std::string trimmedArgument(const std::string& text) {
  // std::isspace needs a value in the unsigned char range; a plain char may be negative for the
  // bytes of accented letters.
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  auto begin = std::find_if_not(text.begin(), text.end(), blank);
  // The backward search stops at begin, so text of blanks alone gives an empty range and not a
  // reversed one. For " 301 " the result is "301".
  auto end = std::find_if_not(text.rbegin(), std::make_reverse_iterator(begin), blank).base();
  return std::string(begin, end);
}

// Leaves centralId unset and hidden false, which is what makes the entry a general code.
FeatureCode builtIn(const char* id, const char* label, const char* code, FeatureCodeKind kind,
                    const char* group, std::optional<std::string> description,
                    std::optional<std::string> argLabel) {
  FeatureCode c;
  c.id = id;
  c.label = label;
  c.code = code;
  c.kind = kind;
  c.group = group;
  c.description = std::move(description);
  c.argLabel = std::move(argLabel);
  return c;
}

// The ids tie stored data to these entries: a central's override or hiding entry finds its general
// code by id, so renaming one here would turn such an override into a separate central-only code.
// An argLabel goes with each code that holds the placeholder, as the prompt for its value.
std::vector<FeatureCode> makeBuiltIns() {
  constexpr auto dial = FeatureCodeKind::dial;
  constexpr auto inCall = FeatureCodeKind::inCall;
  const std::optional<std::string> none;
  const std::optional<std::string> pin = "Pide PIN";
  return {
      builtIn("agent_login", "Ingresar como agente", "**1{}", dial, "Colas", none,
              "Número de agente"),
      builtIn("agent_logout", "Salir como agente", "**0", dial, "Colas", none, none),
      builtIn("agent_pause", "Pausa", "**2", dial, "Colas", none, none),
      builtIn("agent_pause_reason", "Pausa con motivo", "**2{}", dial, "Colas", none,
              "Código de motivo (1 o 2 dígitos)"),
      builtIn("agent_unpause", "Quitar pausa", "**3", dial, "Colas", none, none),
      builtIn("agent_info", "Estado del agente", "**4", dial, "Colas",
              "La central lo dice en voz alta", none),
      builtIn("agent_logout_other", "Sacar a otro agente", "**5{}", dial, "Colas", none,
              "Número de agente (3 dígitos)"),
      builtIn("voicemail", "Buzón de voz", "*55", dial, "Buzón",
              "Pide el número de buzón y la clave", none),
      builtIn("my_voicemail", "Mi buzón", "*66", dial, "Buzón", none, none),
      builtIn("voicemail_on", "Activar el buzón de un interno", "*75{}", dial, "Buzón", pin,
              "Interno"),
      builtIn("voicemail_off", "Desactivar el buzón de un interno", "*76{}", dial, "Buzón", pin,
              "Interno"),
      builtIn("voicemail_toggle", "Activar o desactivar mi buzón", "*77", dial, "Buzón", pin, none),
      builtIn("voicemail_broadcast", "Mensaje a todos los buzones", "*5599", dial, "Buzón", pin,
              none),
      builtIn("forward_on", "Desviar mis llamadas", "*72{}", dial, "Desvíos", none,
              "Número o interno de destino"),
      builtIn("forward_off", "Quitar el desvío", "*73", dial, "Desvíos", none, none),
      builtIn("boss_secretary_on", "Jefe-secretaria: desviar a la secretaria", "*44{}", dial,
              "Desvíos", pin, "Interno de la secretaria"),
      builtIn("boss_secretary_off", "Quitar jefe-secretaria", "*45", dial, "Desvíos", none, none),
      builtIn("pickup", "Capturar la llamada de un interno", "*8{}", dial, "Llamadas", none,
              "Interno que está sonando"),
      builtIn("camp_on", "Rellamar cuando se libere", "*41{}", dial, "Llamadas", none,
              "Interno ocupado"),
      builtIn("conference", "Sala de conferencia", "222{}", dial, "Llamadas",
              "Graba la conferencia en la central", "Número de sala (0 a 9)"),
      builtIn("park", "Estacionar", "700", dial, "Llamadas",
              "Transferir la llamada acá; la central dice en qué número quedó (701-720)", none),
      builtIn("survey", "Encuesta", "*60", dial, "Llamadas",
              "Transferir la llamada acá para que el cliente responda la encuesta", none),
      builtIn("spy", "Escuchar un interno", "*9{}", dial, "Supervisión", pin, "Interno"),
      builtIn("whisper", "Escuchar y hablarle a un interno", "*6{}", dial, "Supervisión",
              "Solo el interno oye al supervisor. Pide PIN", "Interno"),
      builtIn("spy_agent", "Escuchar un agente", "**8{}", dial, "Supervisión", pin,
              "Número de agente"),
      builtIn("whisper_agent", "Escuchar y hablarle a un agente", "**7{}", dial, "Supervisión", pin,
              "Número de agente"),
      builtIn("dtmf_transfer", "Transferir (por la central)", "#", inCall, "En llamada",
              "La central pide el número de destino", none),
      builtIn("dtmf_record", "Grabar a demanda", "*31", inCall, "En llamada", none, none),
  };
}

}  // namespace

const char* nameOf(FeatureCodeKind kind) {
  return kind == FeatureCodeKind::inCall ? "inCall" : "dial";
}

// Compares with the output of nameOf, so writing and reading share one spelling. The match is
// exact and case-sensitive: "incall" gives none.
std::optional<FeatureCodeKind> featureCodeKindNamed(std::string_view name) {
  for (auto v : {FeatureCodeKind::dial, FeatureCodeKind::inCall}) {
    if (name == nameOf(v)) return v;
  }
  return std::nullopt;
}

const char* nameOf(FeatureCodeOrigin origin) {
  switch (origin) {
    case FeatureCodeOrigin::general:
      return "general";
    case FeatureCodeOrigin::overridden:
      return "overridden";
    case FeatureCodeOrigin::hidden:
      return "hidden";
    case FeatureCodeOrigin::centralOnly:
      return "centralOnly";
  }
  // Reached only for a value outside the enum; the switch covers the four named ones.
  return "general";
}

bool FeatureCode::needsArgument() const {
  return code.find(kPlaceholder) != std::string::npos;
}

// Copies the text between placeholders and puts the trimmed value in place of each one. With code
// "*72{}" and argument " 301 ", at is 3: "*72" is copied, "301" is added, from becomes 5 and the
// tail is empty, which gives "*72301".
std::string FeatureCode::resolve(const std::string& argument) const {
  const std::string value = trimmedArgument(argument);
  std::string out;
  out.reserve(code.size() + value.size());
  std::size_t from = 0;
  // The search runs over code and never over out, so a "{}" inside the argument is copied as it is
  // and not expanded again.
  for (auto at = code.find(kPlaceholder); at != std::string::npos;
       at = code.find(kPlaceholder, from)) {
    out.append(code, from, at - from);
    out += value;
    from = at + kPlaceholder.size();
  }
  // Also the whole result when there is no placeholder: from is still 0 and the argument is
  // ignored.
  out.append(code, from, std::string::npos);
  return out;
}

VelkiraJson FeatureCode::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  j["id"] = id;
  j["label"] = label;
  j["code"] = code;
  j["kind"] = nameOf(kind);
  j["group"] = group;
  // Unset optionals are left out and not written as null, so they read back as unset.
  if (description) j["description"] = *description;
  if (argLabel) j["argLabel"] = *argLabel;
  if (centralId) j["centralId"] = *centralId;
  if (hidden) j["hidden"] = true;
  return j;
}

// Throws when the value is not an object or a required field cannot be read, so a caller reading a
// list has to catch per element to keep the rest.
FeatureCode FeatureCode::fromJson(const VelkiraJson& json) {
  const VelkiraRecordFields f(json, "FeatureCode");
  f.requireObject("the code");
  FeatureCode c;
  c.id = f.requiredString("id");
  c.label = f.requiredString("label");
  c.code = f.requiredString("code");
  c.kind = FeatureCodeKind::dial;
  // The type is checked before get, so a number or null here does not throw. The second fallback
  // to dial covers a string that names no kind.
  if (const VelkiraJson* v = f.member("kind"); v && v->is_string()) {
    c.kind = featureCodeKindNamed(v->get<std::string>()).value_or(FeatureCodeKind::dial);
  }
  c.group = f.optionalString("group").value_or(kDefaultFeatureCodeGroup);
  c.description = f.optionalString("description");
  c.argLabel = f.optionalString("argLabel");
  c.centralId = f.optionalString("centralId");
  c.hidden = f.optionalBool("hidden", false);
  return c;
}

const std::vector<FeatureCode>& builtInFeatureCodes() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. C++ makes this initialisation thread-safe.
  static const std::vector<FeatureCode> codes = makeBuiltIns();
  return codes;
}

// Example: the general list has park and pickup, and central A has its own park, a hidden pickup
// and a new "door". The result for A is park (overridden, base is the general one), pickup
// (hidden) and door (central-only). For the general level it is just park and pickup, both
// general.
std::vector<ResolvedFeatureCode> resolveFeatureCodes(const std::vector<FeatureCode>& all,
                                                     const std::optional<std::string>& centralId) {
  std::vector<ResolvedFeatureCode> out;
  // Collected over the whole list first, because a central's entry may stand before the general
  // code it overrides.
  std::set<std::string> generalIds;
  for (const auto& c : all) {
    if (!c.centralId) generalIds.insert(c.id);
  }
  if (!centralId) {
    for (const auto& c : all) {
      if (!c.centralId) out.push_back({c, FeatureCodeOrigin::general, std::nullopt});
    }
    return out;
  }

  // The central's entries by id, in the order of their first appearance; a
  // later entry with the same id takes the place of the earlier one.
  std::vector<std::string> order;
  // Points into all, which is not changed here, so the entries are copied only when they go into
  // the result.
  std::map<std::string, const FeatureCode*> own;
  for (const auto& c : all) {
    if (c.centralId != centralId) continue;
    // try_emplace leaves an existing element alone, so inserted tells a new id from a repeated
    // one. A repeated id keeps its first place in order but points to its latest entry.
    auto [it, inserted] = own.try_emplace(c.id, &c);
    if (inserted) {
      order.push_back(c.id);
    } else {
      it->second = &c;
    }
  }

  for (const auto& general : all) {
    if (general.centralId) continue;
    auto it = own.find(general.id);
    if (it == own.end()) {
      out.push_back({general, FeatureCodeOrigin::general, std::nullopt});
    } else if (it->second->hidden) {
      // The code shown is the general one, not the hiding entry, so label and text follow later
      // edits of the general code.
      out.push_back({general, FeatureCodeOrigin::hidden, general});
    } else {
      out.push_back({*it->second, FeatureCodeOrigin::overridden, general});
    }
  }
  // Entries whose id is in the general list were already placed by the loop above. A hidden entry
  // with no general code has nothing to hide and gives no row.
  for (const auto& id : order) {
    const FeatureCode& entry = *own.at(id);
    if (generalIds.count(id) || entry.hidden) continue;
    out.push_back({entry, FeatureCodeOrigin::centralOnly, std::nullopt});
  }
  return out;
}

std::vector<FeatureCode> featureCodesFor(const std::vector<FeatureCode>& all,
                                         const std::optional<std::string>& centralId) {
  std::vector<FeatureCode> out;
  // The resolved list is a temporary that lives as long as the loop, so its codes can be moved out
  // instead of copied.
  for (auto& r : resolveFeatureCodes(all, centralId)) {
    if (r.origin != FeatureCodeOrigin::hidden) out.push_back(std::move(r.code));
  }
  return out;
}

// Uses a linear search over a vector, because a map would sort the groups by name. Codes of groups
// B, A, B give B with two codes, then A with one. Names are compared exactly, so a difference in
// case makes two groups.
FeatureCodeGroups groupFeatureCodes(const std::vector<FeatureCode>& codes) {
  FeatureCodeGroups groups;
  for (const auto& c : codes) {
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const auto& g) { return g.first == c.group; });
    if (it == groups.end()) {
      groups.emplace_back(c.group, std::vector<FeatureCode>{c});
    } else {
      it->second.push_back(c);
    }
  }
  return groups;
}

}  // namespace tavrin
