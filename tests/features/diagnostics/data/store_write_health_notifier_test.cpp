// What the operator is told when the data folder refuses writes: one notice
// per new failure of an area (settings, history, contacts, lines), none for a
// failure its screen shows itself, none again for the same failure, and the
// problems the health check reads, gone once their database takes a write.
#include "src/features/diagnostics/data/store_write_health_notifier.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/sql_worker.h"
#include "platform/state/container.h"

namespace tavrin {
namespace {

using Cause = VelkiraWriteCause;

// Shared by the expected notices below, which put the area's own sentence before it and the
// consequence after it.
constexpr const char* kFull =
    "no queda espacio en el disco de la carpeta de datos";  // the cause's text

// Plays the part of a failed write: the error travels as an exception_ptr, with the SQLite code
// and the errno kept apart. An errno of 0 means the system gave none, and SQLITE_FULL alone must
// still read as diskFull.
void fails(const char* database, const char* table, int code, int systemErrno = 0) {
  VelkiraWriteHealth::report(database, table,
                             std::make_exception_ptr(platform::SqlError(code, "x", systemErrno)));
}
// A null exception_ptr is how a write that worked is reported. It matters as much as a failure,
// since it is what clears the standing problems of that database.
void succeeds(const char* database, const char* table) {
  VelkiraWriteHealth::report(database, table, nullptr);
}

// Flattens the list into one string such as "settings=diskFull history=diskFull", so that a single
// comparison checks areas, causes and their order.
std::string describe(const std::vector<StoreWriteProblem>& problems) {
  // Indexed by the numeric value of the area, so these names must follow the enum's order; a new
  // area needs its name here too, or the lookup reads past the array.
  const char* names[] = {"settings", "history", "contacts", "lines"};
  std::string out;
  for (const auto& p : problems) {
    out += (out.empty() ? "" : " ") + std::string(names[static_cast<int>(p.area)]) + "=" +
           nameOf(p.cause);
  }
  return out;
}

// The write health is static state shared by the whole process, so it is reset on both sides of a
// test; otherwise a failure reported in one would be standing in the next.
class StoreWriteHealthTest : public ::testing::Test {
 protected:
  void SetUp() override { VelkiraWriteHealth::resetForTesting(); }
  void TearDown() override {
    // The notifier goes before the shared state is reset, so the reset happens with no listener of
    // this test left. One test has already disposed the container by now, so a second dispose has
    // to be harmless.
    container.dispose();
    VelkiraWriteHealth::resetForTesting();
  }
  StoreWriteHealthNotifier& health() { return container.notifier(storeWriteHealthProvider); }

  platform::state::Container container;
};

TEST_F(StoreWriteHealthTest, EachNewFailureIsToldOnceAndTheHealthReadsWhatStands) {
  // Asks for the notifier before the first failure, so the steps exercise live reports; failures
  // from before it exists have their own test below.
  health();
  // The steps are one story and not separate cases: each starts from the problems the previous one
  // left, so moving or removing a step changes what the later ones expect.
  const struct {
    const char* what;
    std::function<void()> step;
    std::optional<std::string> notice;  // what the shell takes afterwards
    const char* problems;
  } steps[] = {
      {"a setting on a full disk",
       [] { fails("tavrin_settings.db", "velkira_settings", SQLITE_FULL, ENOSPC); },
       std::string("No se pudo guardar el ajuste: ") + kFull +
           ". El cambio vale solo hasta que cierres el programa.",
       "settings=diskFull"},
      {"another setting, the same failure",
       [] { fails("tavrin_settings.db", "velkira_settings", SQLITE_FULL); }, std::nullopt,
       "settings=diskFull"},
      {"a call recorded", [] { fails("tavrin_app.db", "call_log", SQLITE_FULL); },
       std::string("No se pudo guardar la llamada en el historial: ") + kFull +
           ". Se ve en \"Llamadas\" solo hasta que cierres el programa.",
       "settings=diskFull history=diskFull"},
      {"the next call", [] { fails("tavrin_app.db", "call_log", SQLITE_FULL); }, std::nullopt,
       "settings=diskFull history=diskFull"},
      {"a contact whose editor shows the failure",
       [] {
         fails("tavrin_app.db", "contacts", SQLITE_FULL);
         // Has to come after the failure it answers. It withdraws the notice that is due but
         // leaves the problem standing, hence contacts=diskFull with no notice.
         VelkiraWriteHealth::answered("contacts");
       },
       std::nullopt, "settings=diskFull history=diskFull contacts=diskFull"},
      {"a line's flag written in passing",
       [] { fails("tavrin_settings.db", "sip_accounts", SQLITE_FULL); },
       std::string("No se pudo guardar el cambio de la línea: ") + kFull +
           ". Vale solo hasta que cierres el programa.",
       "settings=diskFull history=diskFull contacts=diskFull lines=diskFull"},
      {"a deleted contact with nobody to tell it",
       [] {
         // The success makes the next failure a new one. It also clears history, which lives in
         // the same database, and contacts comes back at the end of the list, behind lines.
         succeeds("tavrin_app.db", "contacts");
         fails("tavrin_app.db", "contacts", SQLITE_FULL);
       },
       std::string("No se pudo guardar el cambio de la agenda: ") + kFull + ".",
       "settings=diskFull lines=diskFull contacts=diskFull"},
      {"the settings' folder turns read-only: another cause",
       [] { fails("tavrin_settings.db", "velkira_settings", SQLITE_READONLY, EROFS); },
       "No se pudo guardar el ajuste: la carpeta de datos es de solo lectura. El cambio vale "
       "solo hasta que cierres el programa.",
       "settings=readOnly lines=diskFull contacts=diskFull"},
      {"space freed: a history write succeeds", [] { succeeds("tavrin_app.db", "call_log"); },
       std::nullopt, "settings=readOnly lines=diskFull"},
      {"the history fails again: news again",
       [] { fails("tavrin_app.db", "call_log", SQLITE_FULL); },
       std::string("No se pudo guardar la llamada en el historial: ") + kFull +
           ". Se ve en \"Llamadas\" solo hasta que cierres el programa.",
       "settings=readOnly lines=diskFull history=diskFull"},
      {"a trigger's refusal says nothing about the folder",
       [] { fails("tavrin_app.db", "contacts", SQLITE_CONSTRAINT_TRIGGER); }, std::nullopt,
       "settings=readOnly lines=diskFull history=diskFull"},
      {"every database takes writes again",
       [] {
         // Two successes empty four areas: the settings' database also holds the lines, and the
         // app's database also holds the history.
         succeeds("tavrin_settings.db", "velkira_settings");
         succeeds("tavrin_app.db", "contacts");
       },
       std::nullopt, ""},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    s.step();
    // Read before the notice is taken, so the list is seen as the step left it.
    EXPECT_EQ(describe(health().state().problems), s.problems);
    // Taking hands the notice over and empties it, which the next line confirms; a notice left
    // behind would show up in the following step.
    EXPECT_EQ(health().takeNotice(), s.notice);
    EXPECT_EQ(health().state().notice, std::nullopt) << "taken";
  }
}

TEST_F(StoreWriteHealthTest, AnAnswerOnlyCancelsTheNoticeOfItsOwnArea) {
  health();
  // The answer that follows names another table, so this notice has to survive it.
  fails("tavrin_settings.db", "velkira_settings", SQLITE_FULL);
  VelkiraWriteHealth::answered("contacts");
  EXPECT_TRUE(health().takeNotice().has_value()) << "the settings' notice is still due";
  fails("tavrin_settings.db", "sip_accounts", SQLITE_FULL);
  VelkiraWriteHealth::answered("sip_accounts");
  EXPECT_EQ(health().takeNotice(), std::nullopt) << "the line's editor has told it";
}

TEST_F(StoreWriteHealthTest, FailuresOfTheStartUpAreToldWhenTheNotifierComes) {
  // Both are reported before health() is first called, so the notifier has to pick up what already
  // stands when it is created.
  fails("tavrin_app.db", "call_log", SQLITE_CANTOPEN, ENOENT);
  fails("tavrin_settings.db", "velkira_settings", SQLITE_FULL);
  EXPECT_EQ(describe(health().state().problems), "history=folderGone settings=diskFull");
  // Two failures were waiting, but one notice is handed over, that of the first; the second take
  // finds nothing. The settings failure is still visible in the list of problems.
  EXPECT_EQ(health().takeNotice(),
            "No se pudo guardar la llamada en el historial: la carpeta de datos ya no está (se "
            "borró o se movió). Se ve en \"Llamadas\" solo hasta que cierres el programa.");
  EXPECT_EQ(health().takeNotice(), std::nullopt);
}

TEST_F(StoreWriteHealthTest, AfterItsContainerIsGoneNothingIsTold) {
  auto& notifier = health();
  std::vector<StoreWriteHealth> seen;
  auto listening = notifier.addListener(
      [&](const StoreWriteHealth&, const StoreWriteHealth& next) { seen.push_back(next); });
  // Disposed with the listener still registered, so an empty list shows that the report did not
  // reach it through the old notifier.
  container.dispose();
  fails("tavrin_settings.db", "velkira_settings", SQLITE_FULL);
  EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace tavrin
