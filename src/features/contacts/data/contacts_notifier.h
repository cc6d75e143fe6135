#pragma once
// The address book: ContactsNotifier behind contactsProvider, whose state is
// every contact, sorted by contactSortKey of the name.
//
// The table "contacts" is read once, when the notifier is created; until then
// the list is empty. Its rows are read and sorted off the main thread. A row that cannot be read
// fails the whole load (debug line
// "[Tavrin Agenda] No se pudo leer la agenda: ..."), and the list stays empty
// until a contact is saved or imported.
//
// save, remove and import change the table first and the list only when that
// succeeded; a failure comes back as a StorageFailure with a Spanish message
// (which names why the data folder refused the write, when it did) and leaves
// the list as it was. A refused save is its caller's to show (the edit screen
// does), so the shell does not tell it again. A change made while the load is still running
// is kept when the load lands.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/contacts/domain/contact.h"
#include "velkira/src/core/result.h"

namespace tavrin {

inline constexpr const char* kContactSaveFailed = "No se pudo guardar el contacto";
inline constexpr const char* kContactDeleteFailed = "No se pudo borrar el contacto";
inline constexpr const char* kContactsImportFailed = "No se pudo importar la agenda";

class ContactsNotifier : public platform::state::Notifier<std::vector<Contact>> {
 public:
  ContactsNotifier();

  // A notifier whose load of the table has started.
  static std::shared_ptr<ContactsNotifier> create();

  // Completes once, when the load has finished, whatever it found.
  platform::Task<void> firstLoad() const { return firstLoad_.task(); }

  // Saves the row (replacing the one with the same id); on success the contact
  // takes its place in the sorted list.
  platform::Task<Result<void>> save(Contact contact);
  // Deletes the row; on success the contact leaves the list. ("delete" is a
  // C++ keyword.)
  platform::Task<Result<void>> remove(std::string id);
  // Empties the table first when replace is set, then saves the contacts, all
  // in one write on the database's thread (either all of it or nothing). On
  // success the list holds the imported contacts and, without replace, every
  // other current contact, taken in one step; the result is the number
  // imported. On failure the list and the table stay as they were.
  platform::Task<Result<int>> import(std::vector<Contact> contacts, bool replace);

 private:
  static platform::Task<void> load(std::weak_ptr<ContactsNotifier> weak);

  // What changed while the load was under way, to be kept when it lands (the
  // rows are read and sorted off the main thread, so a save or a delete can
  // finish first): the saved contact by id, or none for a deleted one.
  void noteWhileLoading(const std::string& id, std::optional<Contact> contact);

  platform::Completer<void> firstLoad_;
  bool loaded_ = false;
  bool replacedWhileLoading_ = false;
  std::map<std::string, std::optional<Contact>> changedWhileLoading_;
};

inline const platform::state::NotifierProvider<ContactsNotifier> contactsProvider{
    "contactsProvider", [](platform::state::Ref&) { return ContactsNotifier::create(); }};

}  // namespace tavrin
