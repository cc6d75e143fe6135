// A company's whole directory, 35 000 contacts, in the real navigation shell
// on the fake engine and a real SQLite file: "Agenda" opens with every
// contact listed, a search typed key by key narrows it to the few that
// match, and a click on one of them opens its editor. The main loop's
// longest pause in each step is printed; none may be a freeze (a few
// seconds): the window, and every line on the same loop, keeps answering.
// The picture shows the list as the operator sees it.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "src/features/account/data/memory_secret_store.h"
#include "src/features/contacts/data/contacts_notifier.h"
#include "src/features/contacts/widgets/contacts_screen.h"
#include "src/features/shell/widgets/main_navigation_shell.h"
#include "tests/features/contacts/agenda_rows.h"
#include "tests/features/contacts/directory_names.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/support/test_lines.h"
#include "tests/support/ui/loop_pause.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_input.h"
#include "tests/support/ui/ui_render.h"
#include "tests/support/ui/ui_window.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/ui/navigation/collapsible_filters.h"

namespace tavrin {
namespace {

using namespace testing_support;

constexpr int kContacts = 35000;
// A freeze, not a speed: the goal of 100 ms is the benchmark's.
constexpr double kFreezeMs = 3000;

TEST(LargeAgenda, OpensSearchesAndOpensAContactWithoutFreezingTheWindow) {
  ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
  StorageTestEnv env;
  auto engine = std::make_shared<FakeSipEngine>();
  {
    // An earlier run's directory, in the table.
    platform::state::Container seeding;
    useEngine(seeding, engine);
    useKeyringOnly(seeding, std::make_shared<MemorySecretStore>());
    std::vector<Contact> book;
    for (int i = 0; i < kContacts; ++i) {
      book.emplace_back("ct-" + std::to_string(100000 + i), directoryContactName(i),
                        std::to_string(2000 + i));
    }
    awaitTask(seeding.notifier(contactsProvider).firstLoad());
    auto importing = seeding.notifier(contactsProvider).import(std::move(book), true);
    ASSERT_TRUE(awaitTask(importing, 300000).isSuccess());
    seeding.dispose();
    StorageTestEnv::settle();
  }

  platform::state::Container container;
  useEngine(container, engine);
  useKeyringOnly(container, std::make_shared<MemorySecretStore>());
  awaitTask(container.notifier(contactsProvider).firstLoad(), 60000);
  ASSERT_EQ(container.read(contactsProvider).size(), std::size_t(kContacts));
  UiWindow window(1280, 720);
  auto shell = std::make_unique<MainNavigationShell>(container);
  window.show(*shell);
  window.settle();
  const auto agenda = [&] { return findFirst<ContactsScreen>(window.window(), true); };
  const auto settle = [&] {
    settleApp();
    window.settle();
  };

  // "Agenda" opens with every contact.
  double opening = 0;
  {
    LoopPauseMeter meter;
    click(*findByName(window.window(), "Agenda"));
    ASSERT_TRUE(runUntil(
        [&] {
          settle();
          return agenda() && agenda()->shownRows() == std::size_t(kContacts);
        },
        60000));
    opening = meter.longestMs();
  }
  ContactsScreen& screen = *agenda();
  std::string first = directoryContactName(0);
  for (int i = 1; i < kContacts; ++i) {
    if (contactSortKey(directoryContactName(i)) < contactSortKey(first))
      first = directoryContactName(i);
  }
  EXPECT_EQ(screen.shownRow(0).name, first) << "sorted by name";
  writePng(window.window(), "large_agenda_1280x720");

  // A search typed key by key narrows it.
  const std::string query = "garcía ana 27";
  std::size_t expected = 0;
  for (int i = 0; i < kContacts; ++i) {
    if (ContactsDirectory::queryOf(directoryContactName(i)).find(query) != std::string::npos)
      ++expected;
  }
  ASSERT_GT(expected, 0u);
  ASSERT_LT(expected, 20u);
  double typing = 0;
  {
    LoopPauseMeter meter;
    // The search block opens first, as it starts folded at this size.
    if (!findFirst<Gtk::SearchEntry>(screen, true)) {
      Gtk::Widget* unfold = findByName(screen, CollapsibleFilters::kExpandTooltip);
      ASSERT_NE(unfold, nullptr);
      click(*unfold);
      settle();
    }
    Gtk::SearchEntry* search = findFirst<Gtk::SearchEntry>(screen, true);
    ASSERT_NE(search, nullptr);
    typeText(*search, "García Ana 27");
    settle();
    typing = meter.longestMs();
  }
  EXPECT_EQ(screen.shownRows(), expected);
  EXPECT_TRUE(agendaRow(screen, "García Ana 2700").has_value());
  EXPECT_FALSE(agendaRow(screen, "García Ana 13").has_value());

  // Its editor opens from the list.
  double editing = 0;
  {
    LoopPauseMeter meter;
    ASSERT_TRUE(clickAgenda(screen, "García Ana 2700"));
    settle();
    editing = meter.longestMs();
  }
  Gtk::Entry* nameField = nullptr;
  for (Gtk::Entry* entry : findAll<Gtk::Entry>(window.window(), true)) {
    if (accessibleName(*entry) == "Nombre") nameField = entry;
  }
  ASSERT_NE(nameField, nullptr) << "the editor is shown";
  EXPECT_EQ(nameField->get_text(), "García Ana 2700");
  EXPECT_TRUE(findLabel(window.window(), "Editar contacto"));

  std::printf(
      "%d contacts: longest main-loop pause %.0f ms opening \"Agenda\", %.0f ms typing "
      "the search, %.0f ms opening a contact\n",
      kContacts, opening, typing, editing);
  EXPECT_LT(opening, kFreezeMs);
  EXPECT_LT(typing, kFreezeMs);
  EXPECT_LT(editing, kFreezeMs);

  shell.reset();
  container.dispose();
  settleApp();
}

}  // namespace
}  // namespace tavrin
