#include "src/features/outgoing/presentation/line_picker_view.h"

#include <algorithm>
#include <cctype>

namespace tavrin {
namespace {

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

LinePickerTile tile(const SipState& sip, const SipAccount& a, bool isDefault,
                    const std::string& badge) {
  LinePickerTile t;
  t.id = a.id;
  t.title = a.title();
  t.isDefault = isDefault;
  t.subtitle = a.username + "@" + a.domain;
  if (sip.isDialingOn(a.id)) {
    t.subtitle += " · llamando";
    t.enabled = false;
  } else if (auto k = sip.callsOf(a.id).size()) {
    t.subtitle += " · " + std::to_string(k) + " en curso";
  }
  if (!badge.empty()) t.subtitle += " · " + badge;
  return t;
}

bool matches(const SipAccount& a, const std::string& q) {
  if (q.empty()) return true;
  auto has = [&](const std::string& s) { return lower(s).find(q) != std::string::npos; };
  if (has(a.title()) || has(a.username) || has(a.domain)) return true;
  return std::any_of(a.tags.begin(), a.tags.end(), has);
}

}  // namespace

LinePickerView linePickerView(const SipState& sip, const std::vector<SipAccountModel>& accounts,
                              const std::optional<SipAccount>& defaultLine,
                              const std::optional<std::string>& proposed,
                              const std::string& search) {
  std::vector<SipAccount> lines;
  for (const auto& m : accounts) {
    if (sip.isRegistered(m.account().id)) lines.push_back(m.account());
  }
  std::stable_sort(lines.begin(), lines.end(), [](const SipAccount& a, const SipAccount& b) {
    return lower(a.title()) < lower(b.title());
  });
  LinePickerView v;
  v.countText = std::to_string(lines.size()) + " líneas activas";
  v.focusSearch = lines.size() > 6;
  v.noLines = lines.empty();
  const std::string q = lower(trimmed(search));
  const std::string defaultId = defaultLine ? defaultLine->id : "";
  std::string suggestedId;
  for (const auto& a : lines) {
    if (proposed && a.id == *proposed && a.id != defaultId) suggestedId = a.id;
  }
  for (const auto& a : lines) {
    if (a.id == defaultId) {
      if (q.empty()) v.defaultTile = tile(sip, a, true, "");
    } else if (a.id == suggestedId) {
      if (q.empty()) v.suggestedTile = tile(sip, a, false, "usada antes con este número");
    } else if (matches(a, q)) {
      v.others.push_back(tile(sip, a, false, ""));
    }
  }
  v.othersHeading = q.empty() ? "ACTIVAS" : "RESULTADOS";
  return v;
}

}  // namespace tavrin
