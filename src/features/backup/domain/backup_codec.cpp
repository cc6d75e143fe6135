/*
 * Turns a BackupData into JSON text and back. Encoding puts each present list through a function
 * that maps one item. Decoding parses the text under a depth limit, picks a reader by the "format"
 * value and lets it check the fields the program depends on; for centrals, accounts and feature
 * codes the item then goes to the model's own fromJson, whose JSON exceptions become refusals that
 * name the item's position. The readers that need unique ids make an IdRule each, so ids are
 * unique per list, not across the file.
 */
#include "src/features/backup/domain/backup_codec.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/async/clock.h"
#include "tavrin_sip/src/sip_text.h"
#include "velkira/src/data/velkira_date_time.h"

namespace tavrin {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kNotJson = "El archivo no es JSON válido";
constexpr const char* kNotOurs = "El archivo no es una exportación de Tavrin Diduzav";
constexpr std::string_view kBuiltinRingtone = "builtin:";

// Far deeper than any file this program writes (five levels), and shallow
// enough that copying or printing a value can never run out of stack.
constexpr int kMaxDepth = 64;

// Not derived from the JSON library's exception, so parse needs a catch of its own for it.
struct TooDeep {};

[[noreturn]] void refuse(const std::string& message) {
  throw BackupFormatException(message);
}

// Messages count from one: index 0 reads as "1".
std::string position(std::size_t index) {
  return std::to_string(index + 1);
}

// ---- encoding -------------------------------------------------------------

bool carriesPassword(const AccountBackup& a) {
  // An empty password counts as none, so "includesPasswords" agrees with what accountItem writes.
  return a.password && !a.password->empty();
}

// The backup's extra keys sit flat beside the account's own; readAccounts takes "password" and
// "centralId" out again before it calls SipAccount::fromJson.
Json accountItem(const AccountBackup& a) {
  Json item = a.model.account().toJson();
  item["autoRegister"] = a.model.autoRegister();
  if (a.model.centralId()) item["centralId"] = *a.model.centralId();
  if (carriesPassword(a)) item["password"] = *a.password;
  return item;
}

Json contactItem(const Contact& c) {
  Json item = Json::object();
  item["id"] = c.id();
  item["name"] = c.name;
  item["number"] = c.number;
  if (c.accountId) item["accountId"] = *c.accountId;
  if (c.note) item["note"] = *c.note;
  if (c.ringtone && c.ringtone->starts_with(kBuiltinRingtone)) item["ringtone"] = *c.ringtone;
  return item;
}

template <typename T, typename Map>
Json section(const std::vector<T>& list, Map map) {
  Json out = Json::array();
  for (const auto& item : list) out.push_back(map(item));
  return out;
}

// ---- decoding -------------------------------------------------------------

Json parse(std::string_view text) {
  // Returning false would only drop the value and let the parse go on, so the guard throws to stop
  // it.
  const Json::parser_callback_t guard = [](int depth, Json::parse_event_t, Json&) -> bool {
    if (depth > kMaxDepth) throw TooDeep{};
    return true;
  };
  try {
    return Json::parse(text.begin(), text.end(), guard);
  } catch (const nlohmann::json::exception&) {
    // Syntax errors, malformed UTF-8 and numbers beyond a double.
    refuse(kNotJson);
  } catch (const TooDeep&) {
    refuse(kNotJson);
  }
}

// Null when the key is absent; a key holding JSON null gives a pointer to that null value. The
// pointer aims into the object, whose members ordered_json keeps in a vector, so adding or erasing
// a key invalidates it.
const Json* member(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Only a test: the value keeps its surrounding blanks, and readContacts trims them itself.
bool isNonBlankText(const Json* value) {
  return value && value->is_string() &&
         !sip_text::trimBlanks(value->get_ref<const std::string&>()).empty();
}

// A missing key, a value of another type and an empty text all read as none without refusing the
// file, so a number under "password" means no password. Blanks count as text here. The result is a
// copy and outlives the JSON value.
std::optional<std::string> nonEmptyText(const Json* value) {
  if (!value || !value->is_string() || value->get_ref<const std::string&>().empty()) {
    return std::nullopt;
  }
  return value->get<std::string>();
}

// The value as it reads in a message: texts without their quotes.
std::string plainText(const Json* value) {
  if (!value) return "null";
  if (value->is_string()) return value->get<std::string>();
  return value->dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A list's items, each an object; anything else refuses the file.
const Json& objectList(const Json* value, const char* key) {
  // An empty list passes, as all_of is true for no elements; a missing key or a null does not.
  const bool valid = value && value->is_array() &&
                     std::all_of(value->begin(), value->end(),
                                 [](const Json& element) { return element.is_object(); });
  if (!valid) refuse(std::string("La lista \"") + key + "\" no es válida");
  return *value;
}

// Keeps each list's ids unique: a usable id is taken as it is, any other gets
// one made from the prefix, the clock (read once per file) and the item's position.
class IdRule {
 public:
  IdRule(std::string prefix, std::int64_t micros) : prefix_(std::move(prefix)), micros_(micros) {}

  // The first item with an id keeps it. With prefix "acc" and micros 1700, items with the ids "a",
  // "a" and none get "a", "acc-1700-1" and "acc-1700-2".
  std::string idFor(const Json& item, std::size_t index) {
    if (auto id = nonEmptyText(member(item, "id")); id && !taken_.count(*id)) {
      taken_.insert(*id);
      return *id;
    }
    // An earlier item may carry this very text as its own id; "-x" is then appended until the text
    // is free.
    std::string made = prefix_ + "-" + std::to_string(micros_) + "-" + std::to_string(index);
    while (taken_.count(made)) made += "-x";
    taken_.insert(made);
    return made;
  }

 private:
  std::string prefix_;
  std::int64_t micros_;
  std::set<std::string> taken_;
};

std::vector<Central> readCentrals(const Json* value, std::int64_t micros) {
  const Json& list = objectList(value, "centrals");
  IdRule ids("pbx", micros);
  std::vector<Central> out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Json& item = list[i];
    if (!isNonBlankText(member(item, "domain"))) {
      refuse("La central " + position(i) + " no tiene host (domain)");
    }
    // The parsed file is const, so the id is set on a copy, and before fromJson reads it.
    Json copy = item;
    copy["id"] = ids.idFor(item, i);
    try {
      out.push_back(Central::fromJson(copy));
    } catch (const nlohmann::json::exception&) {
      refuse("La central " + position(i) + " tiene datos con un tipo inválido");
    }
  }
  return out;
}

std::vector<AccountBackup> readAccounts(const Json* value, std::int64_t micros) {
  const Json& list = objectList(value, "accounts");
  IdRule ids("acc", micros);
  std::vector<AccountBackup> out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    Json item = list[i];
    // Both texts are copied out before the erases below, which would invalidate pointers into the
    // item.
    std::optional<std::string> password = nonEmptyText(member(item, "password"));
    std::optional<std::string> centralId = nonEmptyText(member(item, "centralId"));
    item.erase("password");
    item.erase("centralId");
    if (!isNonBlankText(member(item, "domain"))) {
      refuse("La cuenta " + position(i) + " no tiene central (domain)");
    }
    if (!isNonBlankText(member(item, "username"))) {
      refuse("La cuenta " + position(i) + " no tiene interno (username)");
    }
    item["id"] = ids.idFor(item, i);
    const std::string typeMessage =
        "La cuenta " + position(i) + " tiene datos con un tipo inválido";
    // A missing flag means true; a flag of any other type, null included, refuses the file.
    bool autoRegister = true;
    if (const Json* flag = member(item, "autoRegister")) {
      if (!flag->is_boolean()) refuse(typeMessage);
      autoRegister = flag->get<bool>();
    }
    try {
      SipAccount account = SipAccount::fromJson(item);
      out.push_back({SipAccountModel(std::move(account), autoRegister, std::move(centralId)),
                     std::move(password)});
    } catch (const nlohmann::json::exception&) {
      refuse(typeMessage);
    }
  }
  return out;
}

// Builds each Contact from fields checked here, not through a fromJson, so there is no type error
// to catch: an accountId, note or ringtone of the wrong type simply reads as none.
std::vector<Contact> readContacts(const Json* value, std::int64_t micros) {
  const Json& list = objectList(value, "contacts");
  IdRule ids("ct", micros);
  std::vector<Contact> out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Json& item = list[i];
    const Json* name = member(item, "name");
    const Json* number = member(item, "number");
    if (!isNonBlankText(name)) refuse("El contacto " + position(i) + " no tiene nombre (name)");
    if (!isNonBlankText(number)) refuse("El contacto " + position(i) + " no tiene número (number)");
    std::string id = ids.idFor(item, i);
    std::optional<std::string> ringtone = nonEmptyText(member(item, "ringtone"));
    // The same filter as contactItem's, since a file need not come from encode: "builtin:x" stays,
    // a path is dropped and the contact is still taken.
    if (ringtone && !ringtone->starts_with(kBuiltinRingtone)) ringtone.reset();
    out.emplace_back(std::move(id),
                     std::string(sip_text::trimBlanks(name->get_ref<const std::string&>())),
                     std::string(sip_text::trimBlanks(number->get_ref<const std::string&>())),
                     nonEmptyText(member(item, "accountId")), nonEmptyText(member(item, "note")),
                     std::move(ringtone));
  }
  return out;
}

std::vector<FeatureCode> readFeatureCodes(const Json* value) {
  const Json& list = objectList(value, "featureCodes");
  std::vector<FeatureCode> out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Json& item = list[i];
    const Json* code = member(item, "code");
    if (!isNonBlankText(member(item, "label")) || !code || !code->is_string() ||
        code->get_ref<const std::string&>().empty()) {
      refuse("El código " + position(i) + " no tiene nombre o código");
    }
    // An entry without an id gets one from its index counted from zero: the third becomes
    // "custom-2", though a message would call it 3.
    Json copy = item;
    // Codes are not made unique: a central's entry shares its id with the
    // general code it overrides.
    copy["id"] = nonEmptyText(member(item, "id")).value_or("custom-" + std::to_string(i));
    try {
      out.push_back(FeatureCode::fromJson(copy));
    } catch (const nlohmann::json::exception&) {
      refuse("El código " + position(i) + " tiene datos con un tipo inválido");
    }
  }
  return out;
}

// The parser stores non-negative integers as unsigned. Comparing those as uint64 keeps a number
// beyond int64's range from turning negative and passing as a low version. 2 and lower integers
// pass; 3, 2.0, "2" and a missing version do not.
void checkVersion(const Json& file) {
  const Json* version = member(file, "version");
  const bool supported =
      version && version->is_number_integer() &&
      (version->is_number_unsigned()
           ? version->get<std::uint64_t>() <= static_cast<std::uint64_t>(BackupCodec::kVersion)
           : version->get<std::int64_t>() <= BackupCodec::kVersion);
  if (!supported) refuse("Versión de archivo no soportada: " + plainText(version));
}

}  // namespace

std::string BackupCodec::encode(const BackupData& data) {
  // Told from the items themselves; decode does not read this key back, nor "exportedAt".
  const bool includesPasswords =
      data.accounts && std::any_of(data.accounts->begin(), data.accounts->end(), carriesPassword);
  Json file = Json::object();
  file["format"] = kFormat;
  file["version"] = kVersion;
  file["exportedAt"] = VelkiraDateTime::now().toIso8601String();
  file["includesPasswords"] = includesPasswords;
  Json sections = Json::object();
  if (data.centrals) {
    sections["centrals"] = section(*data.centrals, [](const Central& c) { return c.toJson(); });
  }
  if (data.accounts) sections["accounts"] = section(*data.accounts, accountItem);
  if (data.contacts) sections["contacts"] = section(*data.contacts, contactItem);
  if (data.featureCodes) {
    sections["featureCodes"] =
        section(*data.featureCodes, [](const FeatureCode& c) { return c.toJson(); });
  }
  file["sections"] = std::move(sections);
  // The default handler throws on text that is not valid UTF-8; with replace the bad bytes become
  // U+FFFD and the export goes on.
  return file.dump(2, ' ', false, Json::error_handler_t::replace);
}

BackupData BackupCodec::decode(std::string_view text) {
  return decode(text, platform::nowMicrosSinceEpoch());
}

BackupData BackupCodec::decode(std::string_view text, std::int64_t micros) {
  // The pointers taken below aim into this value, so it must live until the readers have copied
  // everything out.
  const Json file = parse(text);
  if (!file.is_object()) refuse(kNotOurs);
  const Json* format = member(file, "format");
  // A missing format, or one that is not text, ends in the same refusal as an unknown name.
  const std::string name = format && format->is_string() ? format->get<std::string>() : "";

  BackupData data;
  // The single-part formats have no version check, and their list is required: objectList refuses
  // the file when it is missing.
  if (name == kAccountsFormat) {
    data.accounts = readAccounts(member(file, "accounts"), micros);
    return data;
  }
  if (name == kContactsFormat) {
    data.contacts = readContacts(member(file, "contacts"), micros);
    return data;
  }
  if (name != kFormat) refuse(kNotOurs);

  checkVersion(file);
  const Json* sections = member(file, "sections");
  if (!sections || !sections->is_object()) refuse("Falta \"sections\"");
  // Under "sections" a missing key just leaves the part absent, while a key that holds null or
  // anything but a list of objects refuses the file.
  if (const Json* v = member(*sections, "centrals")) data.centrals = readCentrals(v, micros);
  if (const Json* v = member(*sections, "accounts")) data.accounts = readAccounts(v, micros);
  if (const Json* v = member(*sections, "contacts")) data.contacts = readContacts(v, micros);
  if (const Json* v = member(*sections, "featureCodes")) data.featureCodes = readFeatureCodes(v);
  return data;
}

}  // namespace tavrin
