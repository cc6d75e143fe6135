#pragma once
// What the address book shows and does, without widgets: the search, each
// row's texts, the empty texts, the edit form's choices and checks, and
// "Llevar al teclado" (the contact's number into the dialer, which is then
// shown).
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/state/container.h"
#include "src/features/account/domain/sip_account_model.h"
#include "src/features/contacts/domain/contact.h"

namespace tavrin {

struct ContactRow {
  std::string id;      // rows are kept by it
  std::string avatar;  // the first character of the name in upper case, "?" for none
  std::string name;
  std::string subtitle;  // "201" or "201 · con Recepción"
  bool operator==(const ContactRow&) const = default;
};

struct ContactsScreenState {
  std::vector<ContactRow> rows;
  // Shown instead of the rows when none is shown.
  std::string emptyText;
  int activeFilters = 0;
  bool operator==(const ContactsScreenState&) const = default;
};

// Every contact as a row, in the list's order, with what the search compares
// (the name in lower case, the number as written) worked out once per change
// of the contacts or the lines, so that a letter typed only compares.
class ContactsDirectory {
 public:
  ContactsDirectory() = default;
  ContactsDirectory(const std::vector<Contact>& contacts,
                    const std::vector<SipAccountModel>& accounts);
  // An empty directory that takes its rows a part at a time (add), naming
  // these lines: a long one is made across several steps of the main loop.
  explicit ContactsDirectory(const std::vector<SipAccountModel>& accounts);
  // Appends the rows of contacts[from, to), which follow the rows already in.
  void add(const std::vector<Contact>& contacts, std::size_t from, std::size_t to);

  const std::vector<ContactRow>& rows() const { return rows_; }
  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  // The search made into what compares: trimmed and in lower case.
  static std::string queryOf(const std::string& search);
  // Whether row i passes the query (an empty query passes every row).
  bool matches(std::size_t i, const std::string& query) const;

 private:
  std::map<std::string, std::string> titles_;  // each line's title by its id
  std::vector<ContactRow> rows_;
  std::vector<std::string> lowerNames_;
  std::vector<std::string> numbers_;
};

// What a search shows of a directory: which rows, how many, the empty text
// when none and the count of active filters.
struct ContactsSearch {
  std::vector<bool> shown;  // one per row of the directory
  std::size_t count = 0;
  std::string emptyText;
  int activeFilters = 0;
};

// The edit form's line choice: the first entry (id none) means no line.
struct ContactLineChoice {
  std::optional<std::string> id;
  std::string title;
  bool operator==(const ContactLineChoice&) const = default;
};

struct ContactsScreenModel {
  static constexpr const char* kTitle = "Agenda";
  static constexpr const char* kSearchHint = "Buscar por nombre o número";
  static constexpr const char* kEmptyBook = "La agenda está vacía";
  static constexpr const char* kNoMatch = "Ningún contacto coincide con la búsqueda";
  static constexpr const char* kToDialer = "Llevar al teclado";
  static constexpr const char* kAdd = "Agregar";

  static ContactsScreenState compute(const std::vector<Contact>& contacts,
                                     const std::vector<SipAccountModel>& accounts,
                                     const std::string& search);
  static ContactsSearch search(const ContactsDirectory& directory, const std::string& search);

  // Puts the contact's number into the dialer, its line too when that line is
  // registered, and asks the shell for the dialer section.
  static void toDialer(platform::state::Container& container, const Contact& contact);
};

struct ContactEditModel {
  static constexpr const char* kNewTitle = "Nuevo contacto";
  static constexpr const char* kEditTitle = "Editar contacto";
  static constexpr const char* kNoLine = "La cuenta elegida para llamar";
  static constexpr const char* kLineRingtone = "El de la línea a la que llama";
  static constexpr const char* kRequired = "Obligatorio";
  static constexpr const char* kNumberHelp = "Interno, número o URI SIP (sip:101@central)";

  static std::vector<ContactLineChoice> lineChoices(const std::vector<SipAccountModel>& accounts);
  // The entry the drop-down shows: the chosen line while an account has it, else the first.
  static std::size_t shownLine(const std::vector<ContactLineChoice>& choices,
                               const std::optional<std::string>& chosen);
  // "Obligatorio" for a text that is empty after trimming.
  static std::optional<std::string> required(const std::string& text);
  // The contact to save from the form: trimmed texts, a note of blanks as none,
  // the existing id and creation time kept. None while a required field fails.
  static std::optional<Contact> build(const std::optional<Contact>& existing,
                                      const std::string& name, const std::string& number,
                                      const std::optional<std::string>& lineId,
                                      const std::string& note,
                                      const std::optional<std::string>& ringtone);
  // "Se borra Ana de la agenda."
  static std::string deleteQuestion(const Contact& contact);
};

}  // namespace tavrin
