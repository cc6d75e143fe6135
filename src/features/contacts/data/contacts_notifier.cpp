#include "src/features/contacts/data/contacts_notifier.h"

#include <set>
#include <utility>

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

platform::Task<void> clearAndSave(std::vector<Contact> contacts, bool replace) {
  if (replace) {
    auto clearing = VelkiraData::clear(Contact::tablePolicy());
    co_await clearing;
  }
  for (const auto& c : contacts) {
    auto saving = c.save();
    co_await saving;
  }
}

platform::Task<Result<void>> guardedImport(std::vector<Contact> contacts, bool replace) {
  return runGuarded(
      [contacts = std::move(contacts), replace] { return clearAndSave(contacts, replace); },
      storageFailure(kContactsImportFailed));
}

platform::Task<Result<std::vector<Contact>>> guardedLoad() {
  return runGuarded(
      [] { return VelkiraData::getAll<Contact>(Contact::fromJson, Contact::tablePolicy()); },
      storageFailure(kContactsLoadFailed));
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
  if (const Failure* failure = loaded.failure()) {
    platform::debugPrint("[Tavrin Agenda] No se pudo leer la agenda: " + failure->toString());
  } else {
    auto list = *loaded.valueOrNull();
    sortContacts(list);
    self->setState(std::move(list));
  }
  self->firstLoad_.complete();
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
    setState(std::move(next));
  }
  co_return result;
}

platform::Task<Result<int>> ContactsNotifier::import(std::vector<Contact> contacts, bool replace) {
  std::weak_ptr<platform::state::Notifier<std::vector<Contact>>> weak = weak_from_this();
  const int count = static_cast<int>(contacts.size());
  auto importing = guardedImport(contacts, replace);
  auto result = co_await importing;
  if (const Failure* failure = result.failure()) co_return Result<int>::err(*failure);
  auto self = weak.lock();
  if (self && mounted()) {
    std::vector<Contact> next = contacts;
    if (!replace) {
      std::set<std::string> ids;
      for (const auto& c : contacts) ids.insert(c.id());
      for (const auto& c : state()) {
        if (!ids.count(c.id())) next.push_back(c);
      }
    }
    sortContacts(next);
    setState(std::move(next));
  }
  co_return Result<int>::ok(count);
}

}  // namespace tavrin
