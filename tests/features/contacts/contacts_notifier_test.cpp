/*
 * Tests ContactsNotifier from both sides: the sorted list it shows and the rows it leaves in the
 * contacts table, read with plain SQL. SQLite triggers make chosen writes fail, to show that a
 * failed save, removal or import changes neither side. Other tests cover an unreadable row,
 * changes that overlap the first load, and writes that end after the container is disposed. Each
 * test goes through the fixture, whose restart() replaces the container and keeps the files.
 */
#include "src/features/contacts/data/contacts_notifier.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/main_context.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/data/velkira_data.h"

using namespace tavrin;
using testing_support::awaitTask;
using testing_support::DebugCapture;
using testing_support::StorageTestEnv;

namespace {

Contact contact(std::string id, std::string name, std::string number = "100") {
  return Contact(std::move(id), std::move(name), std::move(number));
}

// Holds the storage and the state container for one test. The constructor only builds the
// container; the notifier comes into being when a test first asks for it, so rows and triggers can
// be put in place before the load.
class ContactsTest : public ::testing::Test {
 protected:
  ContactsTest() { build(); }
  ~ContactsTest() override { teardown(); }

  void build() { container = std::make_unique<platform::state::Container>(); }
  // Storage work is finished before the container goes, and the microtasks are drained last so
  // that those queued by the disposal still run while the storage exists.
  void teardown() {
    StorageTestEnv::settle();
    container->dispose();
    platform::drainMicrotasks();
  }
  // The next run of the program on the same files.
  void restart() {
    // The order matters: the old container must be done with the storage before it restarts, and
    // the new one must be built on the restarted storage.
    teardown();
    env.restart();
    build();
  }
  // The first call after build() creates the notifier, and that starts its load.
  ContactsNotifier& contacts() { return container->notifier(contactsProvider); }
  const std::vector<Contact>& list() { return container->read(contactsProvider); }
  // The notifier created and its load landed.
  void start() { awaitTask(contacts().firstLoad()); }

  // "id=name" per contact in list order.
  std::vector<std::string> shown() {
    std::vector<std::string> out;
    for (const auto& c : list()) out.push_back(c.id() + "=" + c.name);
    return out;
  }
  // The table's ids, sorted.
  std::vector<std::string> rows() {
    // Waits for writes under way, since the query reads the database past the notifier.
    StorageTestEnv::settle();
    std::vector<std::string> out;
    for (auto& r :
         StorageTestEnv::query(env.db("tavrin_app.db"), "SELECT id FROM contacts ORDER BY id")) {
      out.push_back(r[0]);
    }
    return out;
  }
  void sql(const std::string& statement) {
    StorageTestEnv::settle();
    StorageTestEnv::query(env.db("tavrin_app.db"), statement);
  }
  // The table as the program leaves it, with a rule that refuses to write rows
  // whose id starts with "bad" and to delete the row "locked".
  void refuseSomeRows() {
    // SQLite can put a trigger only on a table that exists, so a contact is saved first. It is
    // also the row that the second trigger protects.
    awaitTask(VelkiraData::save(contact("locked", "Fijo")));
    // RAISE(ABORT) undoes the running statement and hands an error to the program, which is how a
    // write is made to fail on demand.
    sql("CREATE TRIGGER refuse_bad BEFORE INSERT ON contacts WHEN NEW.id LIKE 'bad%' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    sql("CREATE TRIGGER refuse_delete BEFORE DELETE ON contacts WHEN OLD.id = 'locked' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }

  // Declared before container, so it is created first and destroyed last; the container never
  // outlives its storage.
  StorageTestEnv env;
  std::unique_ptr<platform::state::Container> container;
};

}  // namespace

TEST_F(ContactsTest, SavedContactsAreSortedStoredAndLoadedAgain) {
  start();
  EXPECT_TRUE(list().empty());
  for (const auto& c : {contact("ct-1", "Zoe"), contact("ct-2", "Ángel"), contact("ct-3", "bruno"),
                        contact("ct-4", "Ana")}) {
    auto saved = awaitTask(contacts().save(c));
    EXPECT_TRUE(saved.isSuccess()) << saved.toString();
  }
  // Lower-case code units: "ángel" starts with U+00E1, above every ASCII letter.
  EXPECT_EQ(shown(),
            (std::vector<std::string>{"ct-4=Ana", "ct-3=bruno", "ct-1=Zoe", "ct-2=Ángel"}));

  // Saving an existing contact keeps its id and creation time and moves it.
  const auto created = list()[0].createdAt();
  // "Ana" sorts first, so created above is the time of ct-4. It has to be passed in again, because
  // the save stores the contact as given.
  Contact renamed("ct-4", "Zulema", "101", "acc-1", "nota", "builtin:oldphone-mono.wav", created,
                  VelkiraDateTime::now());
  awaitTask(contacts().save(renamed));
  EXPECT_EQ(shown(),
            (std::vector<std::string>{"ct-3=bruno", "ct-1=Zoe", "ct-4=Zulema", "ct-2=Ángel"}));
  // Still four rows: the renamed contact replaced its old row instead of adding one. The order
  // here is by id, not by name.
  EXPECT_EQ(rows(), (std::vector<std::string>{"ct-1", "ct-2", "ct-3", "ct-4"}));

  restart();
  start();
  EXPECT_EQ(shown(),
            (std::vector<std::string>{"ct-3=bruno", "ct-1=Zoe", "ct-4=Zulema", "ct-2=Ángel"}));
  // Refers into the list, so it is used before the removals below change that list.
  const Contact& back = list()[2];
  EXPECT_EQ(back.number, "101");
  EXPECT_EQ(back.accountId, "acc-1");
  EXPECT_EQ(back.note, "nota");
  EXPECT_EQ(back.ringtone, "builtin:oldphone-mono.wav");
  EXPECT_EQ(back.createdAt(), created);

  EXPECT_TRUE(awaitTask(contacts().remove("ct-1")).isSuccess());
  EXPECT_TRUE(awaitTask(contacts().remove("nadie")).isSuccess()) << "an unknown id is no error";
  EXPECT_EQ(shown(), (std::vector<std::string>{"ct-3=bruno", "ct-4=Zulema", "ct-2=Ángel"}));
  EXPECT_EQ(rows(), (std::vector<std::string>{"ct-2", "ct-3", "ct-4"}));
}

TEST_F(ContactsTest, ImportMergesOrReplaces) {
  start();
  awaitTask(contacts().save(contact("ct-1", "Ana")));
  awaitTask(contacts().save(contact("ct-2", "Bruno")));
  awaitTask(contacts().save(contact("ct-3", "Carla")));

  // The cases run one after the other on the same agenda: the replacing import starts from the
  // four contacts that the merge left. "Óscar" comes last because ó (U+00F3) is above the ASCII
  // letters.
  struct Case {
    bool replace;
    std::vector<std::string> shown;
    std::vector<std::string> rows;
  } cases[] = {
      // Merge: the imported ct-2 replaces the old one, the others stay.
      {false,
       {"ct-1=Ana", "ct-3=Carla", "ct-9=Diego", "ct-2=Óscar"},
       {"ct-1", "ct-2", "ct-3", "ct-9"}},
      // Replace: only the imported contacts remain, in the table too.
      {true, {"ct-9=Diego", "ct-2=Óscar"}, {"ct-2", "ct-9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.replace ? "replace" : "merge");
    auto imported = awaitTask(
        contacts().import({contact("ct-2", "Óscar"), contact("ct-9", "Diego")}, c.replace));
    ASSERT_TRUE(imported.isSuccess()) << imported.toString();
    // The number of contacts imported, 2 in both cases, although the merge leaves four in the
    // list.
    EXPECT_EQ(imported.valueOrNull(), 2);
    EXPECT_EQ(shown(), c.shown);
    EXPECT_EQ(rows(), c.rows);
  }
  restart();
  start();
  EXPECT_EQ(shown(), (std::vector<std::string>{"ct-9=Diego", "ct-2=Óscar"}));

  // An empty import that replaces is no error: it clears the list and the table and counts 0.
  auto none = awaitTask(contacts().import({}, true));
  EXPECT_EQ(none.valueOrNull(), 0);
  EXPECT_TRUE(list().empty());
  EXPECT_TRUE(rows().empty());
}

TEST_F(ContactsTest, FailuresComeBackAsStorageFailuresAndLeaveTheList) {
  refuseSomeRows();
  // Triggers are kept in the database file, so they still apply after the restart, and the new
  // notifier loads the locked row.
  restart();
  start();
  ASSERT_EQ(shown(), std::vector<std::string>{"locked=Fijo"});
  awaitTask(contacts().save(contact("ct-1", "Ana")));

  struct Case {
    const char* what;
    // A function and not a task, so each change starts only when its case is reached and not while
    // the table is being built.
    std::function<platform::Task<Result<void>>()> run;
    const char* message;
    std::vector<std::string> rowsAfter;
  } cases[] = {
      {"save",
       [&] { return contacts().save(contact("bad-1", "Beto")); },
       "No se pudo guardar el contacto",
       {"ct-1", "locked"}},
      {"delete",
       [&] { return contacts().remove("locked"); },
       "No se pudo borrar el contacto",
       {"ct-1", "locked"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto task = c.run();
    auto result = awaitTask(task);
    ASSERT_TRUE(result.isError());
    EXPECT_EQ(result.failure()->kind(), FailureKind::storage);
    EXPECT_EQ(result.failure()->message(), c.message);
    EXPECT_FALSE(result.failure()->cause().empty()) << "the database error is the cause";
    // The refused contact was not added and the locked one was not taken out: the list follows the
    // table only when the write succeeds.
    EXPECT_EQ(shown(), (std::vector<std::string>{"ct-1=Ana", "locked=Fijo"}));
    EXPECT_EQ(rows(), c.rowsAfter);
  }

  // An import is one write: a refused row leaves the list and the table as
  // they were, with nothing of the import in either.
  struct ImportCase {
    bool replace;
    std::vector<std::string> rowsAfter;
  } imports[] = {
      {false, {"ct-1", "locked"}},
      {true, {"ct-1", "locked"}},  // the clear itself is refused by "locked"
  };
  for (const auto& c : imports) {
    SCOPED_TRACE(c.replace ? "replace" : "merge");
    // The refused contact is in the middle on purpose: ct-7 is written before bad-2 fails, so a
    // merge that did not undo its earlier rows would leave ct-7 in the table.
    auto imported = awaitTask(contacts().import(
        {contact("ct-7", "Uno"), contact("bad-2", "Dos"), contact("ct-8", "Tres")}, c.replace));
    ASSERT_TRUE(imported.isError());
    EXPECT_EQ(imported.failure()->kind(), FailureKind::storage);
    EXPECT_EQ(imported.failure()->message(), "No se pudo importar la agenda");
    EXPECT_EQ(shown(), (std::vector<std::string>{"ct-1=Ana", "locked=Fijo"}));
    EXPECT_EQ(rows(), c.rowsAfter);
  }
}

TEST_F(ContactsTest, AReplacingImportThatFailsHalfWayLeavesTheTableAsItWas) {
  awaitTask(VelkiraData::save(contact("ct-1", "Ana")));
  // Only inserts are refused here. With no locked row the clear goes through, and the import fails
  // later, at its second contact; ct-1 can then be in the table only if the clear was undone as
  // well.
  sql("CREATE TRIGGER refuse_bad BEFORE INSERT ON contacts WHEN NEW.id LIKE 'bad%' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  restart();
  start();
  auto imported = awaitTask(contacts().import(
      {contact("ct-7", "Uno"), contact("bad-2", "Dos"), contact("ct-8", "Tres")}, true));
  ASSERT_TRUE(imported.isError());
  EXPECT_EQ(imported.failure()->message(), "No se pudo importar la agenda");
  EXPECT_EQ(shown(), std::vector<std::string>{"ct-1=Ana"}) << "the list is unchanged";
  EXPECT_EQ(rows(), std::vector<std::string>{"ct-1"})
      << "neither the clear nor the rows before the refused one stay";
}

TEST_F(ContactsTest, AnUnreadableRowFailsTheWholeLoad) {
  awaitTask(VelkiraData::save(contact("ct-1", "Ana")));
  // Written past the program, because a Contact cannot hold a name that is a number. The data
  // column carries the JSON, and reading the name 5 as text fails.
  sql("INSERT INTO contacts (id, data, updated_at) VALUES "
      "('ct-2', '{\"id\":\"ct-2\",\"name\":5,\"number\":\"1\"}', '2025-01-01T00:00:00.000')");
  restart();
  // Must exist before start(), which creates the notifier and runs the load whose message is
  // captured.
  DebugCapture debug;
  start();
  // ct-1 is readable but is not shown either: one bad row empties the whole list, where the
  // centrals notifier skips just the bad element.
  EXPECT_TRUE(list().empty());
  std::vector<std::string> agenda;
  for (const auto& line : debug.lines) {
    if (line.starts_with("[Tavrin Agenda] ")) agenda.push_back(line);
  }
  ASSERT_EQ(agenda.size(), 1u);
  // A storage failure in the operator's words; the reader's complaint is its
  // cause, not its message.
  EXPECT_EQ(agenda[0],
            "[Tavrin Agenda] No se pudo leer la agenda: StorageFailure(message: No se pudieron "
            "leer los contactos guardados, code: null)");

  // The list holds what is saved from then on.
  awaitTask(contacts().save(contact("ct-3", "Carla")));
  EXPECT_EQ(shown(), std::vector<std::string>{"ct-3=Carla"});
}

TEST_F(ContactsTest, ChangesMadeWhileTheLoadRunsAreKept) {
  awaitTask(VelkiraData::save(contact("ct-1", "Ana")));
  awaitTask(VelkiraData::save(contact("ct-2", "Bruno")));
  restart();
  // Created here: its load is under way when the changes start.
  auto saving = contacts().save(contact("ct-3", "Carla"));
  // Started before the save is awaited, so both changes overlap the load. ct-1 is in the table
  // when the load begins and must not come back with its result, and ct-3 must not be lost when
  // that result replaces the list.
  auto removal = contacts().remove("ct-1");
  awaitTask(saving);
  awaitTask(removal);
  // No restart came before, so this waits for the load of the same notifier and makes no new one.
  start();
  StorageTestEnv::settle();
  EXPECT_EQ(shown(), (std::vector<std::string>{"ct-2=Bruno", "ct-3=Carla"}));
  EXPECT_EQ(rows(), (std::vector<std::string>{"ct-2", "ct-3"}));
}

TEST_F(ContactsTest, AChangeThatEndsAfterTheNotifierIsGoneOnlyReachesTheTable) {
  start();
  auto saving = contacts().save(contact("ct-1", "Ana"));
  auto importing = contacts().import({contact("ct-2", "Bruno")}, false);
  // Both writes have been started but not awaited. Their tasks must still end with a proper result
  // and the rows must arrive, although there is no list left to update.
  container->dispose();
  EXPECT_TRUE(awaitTask(saving).isSuccess());
  EXPECT_EQ(awaitTask(importing).valueOrNull(), 1);
  EXPECT_EQ(rows(), (std::vector<std::string>{"ct-1", "ct-2"}));
  // The fixture's teardown disposes whatever container it finds, so it is given a new one in place
  // of the one disposed above.
  build();
}
