#include "src/features/contacts/domain/contact.h"

#include <glib.h>

#include <algorithm>
#include <utility>

#include "platform/async/clock.h"

#include "velkira/src/data/velkira_record_fields.h"

namespace tavrin {
namespace {

void appendUtf16(std::u16string& out, gunichar c) {
  if (c >= 0x10000) {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(c));
  }
}

}  // namespace

Contact::Contact(std::string id, std::string name, std::string number,
                 std::optional<std::string> accountId, std::optional<std::string> note,
                 std::optional<std::string> ringtone, std::optional<VelkiraDateTime> createdAt,
                 std::optional<VelkiraDateTime> updatedAt)
    : VelkiraModel(std::move(id), createdAt, updatedAt),
      name(std::move(name)),
      number(std::move(number)),
      accountId(std::move(accountId)),
      note(std::move(note)),
      ringtone(std::move(ringtone)) {}

std::string Contact::newId() {
  return "ct-" + std::to_string(platform::nowMicrosSinceEpoch());
}

VelkiraJson Contact::toJson() const {
  auto orNull = [](const std::optional<std::string>& v) {
    return v ? VelkiraJson(*v) : VelkiraJson(nullptr);
  };
  VelkiraJson j = VelkiraJson::object();
  j["id"] = id();
  j["name"] = name;
  j["number"] = number;
  j["accountId"] = orNull(accountId);
  j["note"] = orNull(note);
  j["ringtone"] = orNull(ringtone);
  j["createdAt"] = createdAt().toIso8601String();
  j["updatedAt"] = updatedAt().toIso8601String();
  return j;
}

Contact Contact::fromJson(const VelkiraJson& json) {
  const VelkiraRecordFields f(json, "Contact");
  f.requireObject("the record");
  std::string id = f.requiredString("id");
  std::string name = f.requiredString("name");
  std::string number = f.requiredString("number");
  auto accountId = f.optionalString("accountId");
  auto note = f.optionalString("note");
  auto ringtone = f.optionalString("ringtone");
  return Contact(std::move(id), std::move(name), std::move(number), std::move(accountId),
                 std::move(note), std::move(ringtone), f.time("createdAt"), f.time("updatedAt"));
}

StoragePolicy Contact::tablePolicy() {
  return StoragePolicy(StorageStrategy::localOnly, StorageDriverType::sqlite, RemoteSyncType::none,
                       kTableName, 30, std::string(kDatabaseName));
}

std::u16string contactSortKey(const std::string& name) {
  std::u16string key;
  key.reserve(name.size());
  const char* p = name.data();
  const char* end = p + name.size();
  while (p < end) {
    gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      // A byte that starts no valid character counts as the replacement character.
      appendUtf16(key, 0xFFFD);
      ++p;
      continue;
    }
    appendUtf16(key, g_unichar_tolower(c));
    p = g_utf8_next_char(p);
  }
  return key;
}

void sortContacts(std::vector<Contact>& contacts) {
  std::vector<std::pair<std::u16string, Contact>> keyed;
  keyed.reserve(contacts.size());
  for (auto& c : contacts) keyed.emplace_back(contactSortKey(c.name), std::move(c));
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  contacts.clear();
  for (auto& [key, c] : keyed) contacts.push_back(std::move(c));
}

}  // namespace tavrin
