#include "src/features/outgoing/presentation/line_picker_view.h"

#include <glib.h>

#include <algorithm>

#include "tavrin_sip/src/sip_text.h"

namespace tavrin {
namespace {

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Every letter in one case, not only A to Z: "ÁLVAREZ" finds "Álvarez".
std::string folded(const std::string& s) {
  if (!g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr)) {
    return sip_text::lowerForSearch(s);
  }
  gchar* normal = g_utf8_normalize(s.data(), static_cast<gssize>(s.size()), G_NORMALIZE_NFC);
  gchar* fold = g_utf8_casefold(normal ? normal : s.c_str(), -1);
  std::string out(fold);
  g_free(fold);
  g_free(normal);
  return out;
}

// The order a reader gives titles: by their letters without case or accents
// first ("Álvarez" before "Bravo"), "ñ" a letter of its own after "n" as in
// Spanish; this key does not depend on the locale the program runs under.
std::string readingKey(const std::string& foldedTitle) {
  gchar* split = g_utf8_normalize(foldedTitle.data(), static_cast<gssize>(foldedTitle.size()),
                                  G_NORMALIZE_NFD);
  if (!split) return foldedTitle;
  std::string key;
  gunichar previous = 0;
  for (const gchar* p = split; *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (g_unichar_ismark(c)) {
      // The tilde of "ñ" makes another letter, which sorts after every "n…".
      if (c == 0x0303 && previous == 'n') key += '\x7f';
      continue;
    }
    char bytes[6];
    key.append(bytes, static_cast<std::size_t>(g_unichar_to_utf8(c, bytes)));
    previous = c;
  }
  g_free(split);
  return key;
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
  auto has = [&](const std::string& s) { return folded(s).find(q) != std::string::npos; };
  if (has(a.title()) || has(a.username) || has(a.domain)) return true;
  return std::any_of(a.tags.begin(), a.tags.end(), has);
}

}  // namespace

LinePickerView linePickerView(const SipState& sip, const std::vector<SipAccountModel>& accounts,
                              const std::optional<SipAccount>& defaultLine,
                              const std::optional<std::string>& proposed,
                              const std::string& search) {
  struct Sorted {
    std::string key, title;
    SipAccount account;
  };
  std::vector<Sorted> sorted;
  for (const auto& m : accounts) {
    if (!sip.isRegistered(m.account().id)) continue;
    std::string title = folded(m.account().title());
    sorted.push_back({readingKey(title), std::move(title), m.account()});
  }
  // Titles that read alike keep an order: by their folded letters, accents
  // included, then as the accounts list has them.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Sorted& a, const Sorted& b) {
    if (a.key != b.key) return a.key < b.key;
    return a.title < b.title;
  });
  std::vector<SipAccount> lines;
  lines.reserve(sorted.size());
  for (auto& s : sorted) lines.push_back(std::move(s.account));
  LinePickerView v;
  v.countText = std::to_string(lines.size()) + " líneas activas";
  v.focusSearch = lines.size() > 6;
  v.noLines = lines.empty();
  const std::string q = folded(trimmed(search));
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
