#include "src/features/contacts/data/contacts_notifier.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "platform/async/background.h"

#include "platform/core/debug.h"
#include "velkira/src/data/velkira_data.h"
#include "velkira/src/storage/velkira_write_cause.h"
#include "velkira/src/storage/velkira_write_health.h"

namespace tavrin {
namespace {

constexpr const char* kContactsLoadFailed = "No se pudieron leer los contactos guardados";

// The message names why the folder refused the write, when it did.
FailureMapper storageFailure(const char* message) {
  return [message](std::exception_ptr error) {
    return StorageFailure(velkiraWriteFailureMessage(message, error), std::nullopt,
                          FailureCause(error));
  };
}

// The guarded table operations are built outside the coroutines that await
// them, and awaited as named tasks: no temporary with a destructor lives inside
// a co_await expression.
platform::Task<Result<void>> guardedSave(Contact contact) {
  return runGuarded([contact = std::move(contact)] { return contact.save(); },
                    storageFailure(kContactSaveFailed));
}

platform::Task<Result<void>> guardedRemove(std::string id) {
  return runGuarded(
      [id = std::move(id)] { return VelkiraData::remove(id, Contact::tablePolicy()); },
      storageFailure(kContactDeleteFailed));
}

platform::Task<Result<void>> guardedImport(std::shared_ptr<const std::vector<Contact>> contacts,
                                           bool replace) {
  return runGuarded(
      [contacts = std::move(contacts), replace] {
        return VelkiraData::saveAll(contacts, Contact::tablePolicy(), replace);
      },
      storageFailure(kContactsImportFailed));
}

using SharedContacts = std::shared_ptr<std::vector<Contact>>;

// The table read, and its rows made into contacts and sorted off the main
// thread: a directory of tens of thousands would hold the window up. The
// list travels by pointer, never copied.
platform::Task<SharedContacts> readSorted() {
  auto reading = VelkiraData::getAllJson(Contact::tablePolicy());
  co_await platform::settled(reading);
  auto rows = std::make_shared<std::vector<VelkiraJson>>(reading.take());
  auto converting = platform::runInBackground<SharedContacts>([rows] {
    auto contacts = std::make_shared<std::vector<Contact>>();
    contacts->reserve(rows->size());
    for (const auto& json : *rows) contacts->push_back(Contact::fromJson(json));
    rows->clear();
    sortContacts(*contacts);
    return contacts;
  });
  co_return co_await converting;
}

platform::Task<Result<SharedContacts>> guardedLoad() {
  return runGuarded([] { return readSorted(); }, storageFailure(kContactsLoadFailed));
}

// The imported contacts with their sort keys, in the list's order.
using KeyedContacts = std::vector<std::pair<std::u16string, Contact>>;

platform::Task<std::shared_ptr<KeyedContacts>> sortedWithKeys(
    std::shared_ptr<const std::vector<Contact>> contacts) {
  auto sorting = platform::runInBackground<std::shared_ptr<KeyedContacts>>([contacts] {
    auto keyed = std::make_shared<KeyedContacts>();
    keyed->reserve(contacts->size());
    for (const Contact& c : *contacts) keyed->emplace_back(contactSortKey(c.name), c);
    std::stable_sort(keyed->begin(), keyed->end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return keyed;
  });
  co_return co_await sorting;
}

}  // namespace

ContactsNotifier::ContactsNotifier() : platform::state::Notifier<std::vector<Contact>>({}) {}

std::shared_ptr<ContactsNotifier> ContactsNotifier::create() {
  auto notifier = std::make_shared<ContactsNotifier>();
  platform::detach(load(notifier));
  return notifier;
}

platform::Task<void> ContactsNotifier::load(std::weak_ptr<ContactsNotifier> weak) {
  auto loading = guardedLoad();
  auto loaded = co_await loading;
  auto self = weak.lock();
  if (!self || !self->mounted()) co_return;
  self->loaded_ = true;
  auto changed = std::move(self->changedWhileLoading_);
  if (const Failure* failure = loaded.failure()) {
    platform::debugPrint("[Tavrin Agenda] No se pudo leer la agenda: " + failure->toString());
  } else if (!self->replacedWhileLoading_) {
    std::vector<Contact>& list = **loaded.valueOrNull();
    if (!changed.empty()) {
      std::erase_if(list, [&](const Contact& c) { return changed.count(c.id()) != 0; });
      for (auto& [id, contact] : changed) {
        if (contact) list.push_back(std::move(*contact));
      }
      sortContacts(list);
    }
    self->setState(std::move(list));
  }
  self->firstLoad_.complete();
}

void ContactsNotifier::noteWhileLoading(const std::string& id, std::optional<Contact> contact) {
  if (!loaded_) changedWhileLoading_[id] = std::move(contact);
}

platform::Task<Result<void>> ContactsNotifier::save(Contact contact) {
  std::weak_ptr<platform::state::Notifier<std::vector<Contact>>> weak = weak_from_this();
  auto saving = guardedSave(contact);
  auto result = co_await saving;
  // The edit screen shows the failure, with its cause: nobody else tells it.
  if (result.isError()) VelkiraWriteHealth::answered(Contact::kTableName);
  auto self = weak.lock();
  if (result.isSuccess() && self && mounted()) {
    std::vector<Contact> next;
    next.reserve(state().size() + 1);
    for (const auto& c : state()) {
      if (c.id() != contact.id()) next.push_back(c);
    }
    noteWhileLoading(contact.id(), contact);
    next.push_back(std::move(contact));
    sortContacts(next);
    setState(std::move(next));
  }
  co_return result;
}

platform::Task<Result<void>> ContactsNotifier::remove(std::string id) {
  std::weak_ptr<platform::state::Notifier<std::vector<Contact>>> weak = weak_from_this();
  auto removal = guardedRemove(id);
  auto result = co_await removal;
  auto self = weak.lock();
  if (result.isSuccess() && self && mounted()) {
    std::vector<Contact> next;
    for (const auto& c : state()) {
      if (c.id() != id) next.push_back(c);
    }
    noteWhileLoading(id, std::nullopt);
    setState(std::move(next));
  }
  co_return result;
}

platform::Task<Result<int>> ContactsNotifier::import(std::vector<Contact> contacts, bool replace) {
  std::weak_ptr<platform::state::Notifier<std::vector<Contact>>> weak = weak_from_this();
  const int count = static_cast<int>(contacts.size());
  auto shared = std::make_shared<const std::vector<Contact>>(std::move(contacts));
  // The new list's order is worked out beside the write.
  auto sorting = sortedWithKeys(shared);
  auto importing = guardedImport(shared, replace);
  auto result = co_await importing;
  auto keyed = co_await sorting;
  if (const Failure* failure = result.failure()) co_return Result<int>::err(*failure);
  auto self = weak.lock();
  if (self && mounted()) {
    if (!loaded_) {
      if (replace) {
        replacedWhileLoading_ = true;
        changedWhileLoading_.clear();
      } else {
        for (const auto& c : *shared) changedWhileLoading_[c.id()] = c;
      }
    }
    std::vector<Contact> next;
    if (replace || state().empty()) {
      next.reserve(keyed->size());
      for (auto& [key, c] : *keyed) next.push_back(std::move(c));
    } else {
      // The current contacts that were not imported, merged in by their keys:
      // both lists are already in order.
      std::unordered_set<std::string_view> ids;
      ids.reserve(shared->size());
      for (const auto& c : *shared) ids.insert(c.id());
      KeyedContacts kept;
      for (const auto& c : state()) {
        if (!ids.count(c.id())) kept.emplace_back(contactSortKey(c.name), c);
      }
      next.reserve(keyed->size() + kept.size());
      std::size_t a = 0, b = 0;
      while (a < keyed->size() || b < kept.size()) {
        // Imported first among equal keys, as a stable sort of both would.
        if (b == kept.size() || (a < keyed->size() && !(kept[b].first < (*keyed)[a].first))) {
          next.push_back(std::move((*keyed)[a++].second));
        } else {
          next.push_back(std::move(kept[b++].second));
        }
      }
    }
    setState(std::move(next));
  }
  co_return Result<int>::ok(count);
}

}  // namespace tavrin
