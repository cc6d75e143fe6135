#include "src/features/contacts/presentation/contacts_screen_model.h"

#include <glib.h>

#include <map>

#include "src/features/call/presentation/sip_controller.h"
#include "src/features/dialer/presentation/dial_number.h"
#include "src/features/lines/presentation/lines_controller.h"
#include "src/features/outgoing/presentation/line_picker.h"
#include "tavrin_sip/src/sip_text.h"
#include "velkira/src/config/config_json.h"

namespace tavrin {
namespace {

std::string avatarOf(const std::string& name) {
  if (name.empty()) return "?";
  if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) {
    return std::string(1, static_cast<char>(g_ascii_toupper(name[0])));
  }
  const gunichar upper = g_unichar_toupper(g_utf8_get_char(name.c_str()));
  char buffer[8] = {};
  const int length = g_unichar_to_utf8(upper, buffer);
  return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace

ContactsScreenState ContactsScreenModel::compute(const std::vector<Contact>& contacts,
                                                 const std::vector<SipAccountModel>& accounts,
                                                 const std::string& search) {
  ContactsScreenState state;
  const std::string query = sip_text::lowerForSearch(std::string(sip_text::trimBlanks(search)));
  state.activeFilters = query.empty() ? 0 : 1;
  std::map<std::string, std::string> titles;
  for (const SipAccountModel& model : accounts) {
    titles.emplace(model.account().id, model.account().title());
  }
  for (const Contact& contact : contacts) {
    // The number is searched as written: a query is lower case, so capitals
    // in a number (a URI) are never found through those letters.
    if (!query.empty() && sip_text::lowerForSearch(contact.name).find(query) == std::string::npos &&
        contact.number.find(query) == std::string::npos) {
      continue;
    }
    ContactRow row{contact.id(), avatarOf(contact.name), contact.name, contact.number};
    if (contact.accountId) {
      auto it = titles.find(*contact.accountId);
      if (it != titles.end()) row.subtitle += " · con " + it->second;
    }
    state.rows.push_back(std::move(row));
  }
  if (state.rows.empty()) state.emptyText = contacts.empty() ? kEmptyBook : kNoMatch;
  return state;
}

void ContactsScreenModel::toDialer(platform::state::Container& container, const Contact& contact) {
  container.notifier(dialNumberProvider).set(contact.number);
  if (contact.accountId && container.read(sipControllerProvider).isRegistered(*contact.accountId)) {
    container.notifier(dialLineIdProvider).set(contact.accountId);
  }
  container.notifier(sectionRequestProvider).set(AppSection::dialer);
}

std::vector<ContactLineChoice> ContactEditModel::lineChoices(
    const std::vector<SipAccountModel>& accounts) {
  std::vector<ContactLineChoice> choices{{std::nullopt, kNoLine}};
  for (const SipAccountModel& model : accounts) {
    choices.push_back({model.account().id, model.account().title()});
  }
  return choices;
}

std::size_t ContactEditModel::shownLine(const std::vector<ContactLineChoice>& choices,
                                        const std::optional<std::string>& chosen) {
  if (!chosen) return 0;
  for (std::size_t i = 1; i < choices.size(); ++i) {
    if (choices[i].id == chosen) return i;
  }
  return 0;
}

std::optional<std::string> ContactEditModel::required(const std::string& text) {
  if (std::string(sip_text::trimBlanks(text)).empty()) return std::string(kRequired);
  return std::nullopt;
}

std::optional<Contact> ContactEditModel::build(const std::optional<Contact>& existing,
                                               const std::string& name, const std::string& number,
                                               const std::optional<std::string>& lineId,
                                               const std::string& note,
                                               const std::optional<std::string>& ringtone) {
  if (required(name) || required(number)) return std::nullopt;
  const std::string trimmedNote = std::string(sip_text::trimBlanks(note));
  std::optional<VelkiraDateTime> created;
  if (existing) created = existing->createdAt();
  return Contact(existing ? existing->id() : Contact::newId(),
                 std::string(sip_text::trimBlanks(name)), std::string(sip_text::trimBlanks(number)),
                 lineId, trimmedNote.empty() ? std::nullopt : std::optional(trimmedNote), ringtone,
                 created, VelkiraDateTime::now());
}

std::string ContactEditModel::deleteQuestion(const Contact& contact) {
  return "Se borra " + contact.name + " de la agenda.";
}

}  // namespace tavrin
