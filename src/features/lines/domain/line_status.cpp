#include "src/features/lines/domain/line_status.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <utility>

#include "tavrin_sip/src/sip_text.h"
#include "velkira/src/config/config_json.h"

namespace tavrin {
namespace {

VelkiraDateTime timeOf(platform::TimePoint time) {
  auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
  return VelkiraDateTime::fromMicrosecondsSinceEpoch(micros);
}

bool contains(const std::string& text, const std::string& loweredQuery) {
  return sip_text::lowerForSearch(text).find(loweredQuery) != std::string::npos;
}

bool matchesQuery(const LineStatus& status, const std::map<std::string, std::string>& centralNames,
                  const std::string& query) {
  const SipAccount& a = status.account();
  if (contains(a.title(), query) || contains(a.username, query) || contains(a.domain, query) ||
      contains(a.label.value_or(""), query)) {
    return true;
  }
  for (const auto& t : a.tags) {
    if (contains(t, query)) return true;
  }
  std::string central;
  if (const auto& id = status.model().centralId()) {
    if (auto it = centralNames.find(*id); it != centralNames.end()) central = it->second;
  }
  return contains(central, query);
}

// Negative when a sorts before b, 0 when they are equal for the sort.
int compareLines(const LineStatus& a, const std::string& aName, const LineStatus& b,
                 const std::string& bName, LineSort sort) {
  if (a.isRinging() != b.isRinging()) return a.isRinging() ? -1 : 1;
  auto byName = [&] { return aName.compare(bName); };
  switch (sort) {
    case LineSort::status:
      if (a.statusRank() != b.statusRank()) return a.statusRank() - b.statusRank();
      return byName();
    case LineSort::activity: {
      auto ta = a.lastActivity();
      auto tb = b.lastActivity();
      if (ta && tb) {
        if (ta->isAfter(*tb)) return -1;
        if (tb->isAfter(*ta)) return 1;
        return 0;
      }
      if (ta) return -1;
      if (tb) return 1;
      return byName();
    }
    case LineSort::name:
      break;
  }
  return byName();
}

}  // namespace

const char* labelOf(LineFilter filter) {
  switch (filter) {
    case LineFilter::all:
      return "Todas";
    case LineFilter::ringing:
      return "Sonando";
    case LineFilter::inCall:
      return "En llamada";
    case LineFilter::registered:
      return "Registradas";
    case LineFilter::error:
      return "Con error";
    case LineFilter::unregistered:
      return "Sin registrar";
  }
  return "";
}

const char* labelOf(LineSort sort) {
  switch (sort) {
    case LineSort::name:
      return "Por nombre";
    case LineSort::activity:
      return "Por última actividad";
    case LineSort::status:
      return "Por estado";
  }
  return "";
}

LineStatus::LineStatus(SipAccountModel model, RegistrationState registration,
                       std::vector<SipCall> calls, std::optional<CallLogEntry> lastCall,
                       bool isDefault)
    : model_(std::move(model)),
      registration_(std::move(registration)),
      calls_(std::move(calls)),
      lastCall_(std::move(lastCall)),
      isDefault_(isDefault) {}

bool LineStatus::isRegistered() const {
  return registration_.status == RegistrationStatus::registered;
}

bool LineStatus::isRinging() const {
  return ringingCall().has_value();
}

std::optional<SipCall> LineStatus::ringingCall() const {
  for (const auto& c : calls_) {
    if (c.state == CallState::incoming) return c;
  }
  return std::nullopt;
}

bool LineStatus::inCall() const {
  return std::any_of(calls_.begin(), calls_.end(),
                     [](const SipCall& c) { return c.state != CallState::incoming; });
}

int LineStatus::statusRank() const {
  if (isRinging()) return 0;
  if (inCall()) return 1;
  switch (registration_.status) {
    case RegistrationStatus::failed:
      return 2;
    case RegistrationStatus::registering:
      return 3;
    case RegistrationStatus::registered:
      return 4;
    case RegistrationStatus::unregistered:
      return 5;
  }
  return 5;
}

std::optional<VelkiraDateTime> LineStatus::lastActivity() const {
  std::optional<VelkiraDateTime> latest;
  auto consider = [&](const VelkiraDateTime& t) {
    if (!latest || t.isAfter(*latest)) latest = t;
  };
  for (const auto& c : calls_) consider(timeOf(c.startedAt));
  if (lastCall_) consider(lastCall_->startedAt());
  return latest;
}

bool LineStatus::matches(LineFilter filter) const {
  switch (filter) {
    case LineFilter::all:
      return true;
    case LineFilter::ringing:
      return isRinging();
    case LineFilter::inCall:
      return inCall();
    case LineFilter::registered:
      return registration_.status == RegistrationStatus::registered;
    case LineFilter::error:
      return registration_.status == RegistrationStatus::failed;
    case LineFilter::unregistered:
      return registration_.status == RegistrationStatus::unregistered;
  }
  return false;
}

std::vector<LineStatus> filterLines(const std::vector<LineStatus>& statuses,
                                    const std::optional<std::string>& centralId,
                                    const std::map<std::string, std::string>& centralNames,
                                    LineFilter filter, const std::string& query, LineSort sort,
                                    const std::optional<std::string>& tag) {
  // Any Unicode blank is trimmed: searches are often pasted.
  const std::string q = sip_text::lowerForSearch(std::string(sip_text::trimBlanks(query)));
  // Kept statuses with their lower-cased titles, the key of every name order.
  std::vector<std::pair<std::string, const LineStatus*>> kept;
  for (const auto& s : statuses) {
    if (!s.matches(filter)) continue;
    if (tag) {
      const auto& tags = s.account().tags;
      if (std::find(tags.begin(), tags.end(), *tag) == tags.end()) continue;
    }
    if (centralId && s.model().centralId() != centralId) continue;
    if (!q.empty() && !matchesQuery(s, centralNames, q)) continue;
    kept.emplace_back(sip_text::lowerForSearch(s.account().title()), &s);
  }
  std::stable_sort(kept.begin(), kept.end(), [sort](const auto& a, const auto& b) {
    return compareLines(*a.second, a.first, *b.second, b.first, sort) < 0;
  });
  std::vector<LineStatus> out;
  out.reserve(kept.size());
  for (const auto& k : kept) out.push_back(*k.second);
  return out;
}

std::map<LineFilter, int> countLines(const std::vector<LineStatus>& statuses) {
  std::map<LineFilter, int> counts;
  for (LineFilter f : kLineFilters) {
    counts[f] = static_cast<int>(std::count_if(statuses.begin(), statuses.end(),
                                               [f](const LineStatus& s) { return s.matches(f); }));
  }
  return counts;
}

std::vector<std::string> lineTags(const std::vector<LineStatus>& statuses) {
  std::set<std::string> tags;
  for (const auto& s : statuses) tags.insert(s.account().tags.begin(), s.account().tags.end());
  return {tags.begin(), tags.end()};
}

}  // namespace tavrin
