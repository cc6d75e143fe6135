#include "src/features/contacts/presentation/contacts_screen_model.h"

#include <glib.h>

#include <algorithm>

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

ContactsDirectory::ContactsDirectory(const std::vector<Contact>& contacts,
                                     const std::vector<SipAccountModel>& accounts)
    : ContactsDirectory(accounts) {
  add(contacts, 0, contacts.size());
}

ContactsDirectory::ContactsDirectory(const std::vector<SipAccountModel>& accounts) {
  for (const SipAccountModel& model : accounts) {
    titles_.emplace(model.account().id, model.account().title());
  }
}

void ContactsDirectory::add(const std::vector<Contact>& contacts, std::size_t from,
                            std::size_t to) {
  to = std::min(to, contacts.size());
  if (from >= to) return;
  const std::size_t size = rows_.size() + (to - from);
  if (rows_.capacity() < size) {
    // Room for every contact at the first part, not one part at a time.
    const std::size_t room = std::max(size, contacts.size() - from + rows_.size());
    rows_.reserve(room);
    lowerNames_.reserve(room);
    numbers_.reserve(room);
  }
  for (std::size_t i = from; i < to; ++i) {
    const Contact& contact = contacts[i];
    ContactRow row{contact.id(), avatarOf(contact.name), contact.name, contact.number};
    if (contact.accountId) {
      auto it = titles_.find(*contact.accountId);
      if (it != titles_.end()) row.subtitle += " · con " + it->second;
    }
    rows_.push_back(std::move(row));
    lowerNames_.push_back(sip_text::lowerForSearch(contact.name));
    numbers_.push_back(contact.number);
  }
}

std::string ContactsDirectory::queryOf(const std::string& search) {
  return sip_text::lowerForSearch(std::string(sip_text::trimBlanks(search)));
}

bool ContactsDirectory::matches(std::size_t i, const std::string& query) const {
  // The number is searched as written: a query is lower case, so capitals
  // in a number (a URI) are never found through those letters.
  return query.empty() || lowerNames_[i].find(query) != std::string::npos ||
         numbers_[i].find(query) != std::string::npos;
}

ContactsSearch ContactsScreenModel::search(const ContactsDirectory& directory,
                                           const std::string& search) {
  ContactsSearch out;
  const std::string query = ContactsDirectory::queryOf(search);
  out.activeFilters = query.empty() ? 0 : 1;
  out.shown.resize(directory.size());
  for (std::size_t i = 0; i < directory.size(); ++i) {
    if (directory.matches(i, query)) {
      out.shown[i] = true;
      ++out.count;
    }
  }
  if (out.count == 0) out.emptyText = directory.empty() ? kEmptyBook : kNoMatch;
  return out;
}

ContactsScreenState ContactsScreenModel::compute(const std::vector<Contact>& contacts,
                                                 const std::vector<SipAccountModel>& accounts,
                                                 const std::string& search) {
  const ContactsDirectory directory(contacts, accounts);
  const ContactsSearch found = ContactsScreenModel::search(directory, search);
  ContactsScreenState state;
  state.activeFilters = found.activeFilters;
  state.emptyText = found.emptyText;
  for (std::size_t i = 0; i < directory.size(); ++i) {
    if (found.shown[i]) state.rows.push_back(directory.rows()[i]);
  }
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
