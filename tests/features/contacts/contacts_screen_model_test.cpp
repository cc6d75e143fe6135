// What the address book screens show and do, without a display: the search,
// rows and empty texts, the edit form's line choice and checks, and
// "Llevar al teclado" on a container with the fake engine.
#include "src/features/contacts/presentation/contacts_screen_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/features/call/presentation/sip_controller.h"
#include "src/features/dialer/presentation/dial_number.h"
#include "src/features/lines/presentation/lines_controller.h"
#include "src/features/outgoing/presentation/line_picker.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/test_lines.h"

namespace tavrin {
namespace {

using namespace testing_support;

std::vector<std::string> names(const ContactsScreenState& s) {
  std::vector<std::string> out;
  for (const ContactRow& r : s.rows) out.push_back(r.name);
  return out;
}

TEST(ContactsScreenModelTest, SearchMatchesNamesInAnyCaseAndNumbersAsWritten) {
  const std::vector<Contact> book{
      Contact("ct-1", "Ana Pérez", "201", "l1"),
      Contact("ct-2", "Bruno", "sip:Ventas@pbx"),
      Contact("ct-3", "ángel", "3201"),
  };
  const std::vector<SipAccountModel> accounts{lineModel("l1", {.label = "Recepción"})};
  struct Case {
    const char* query;
    std::vector<std::string> shown;
  } cases[] = {
      {"", {"Ana Pérez", "Bruno", "ángel"}},
      {" 201 ", {"Ana Pérez", "ángel"}},
      {"ANA", {"Ana Pérez"}},
      {"ÁNGEL", {"ángel"}},
      {"ventas", {}},  // the number holds "Ventas": never found through capitals
      {"sip:", {"Bruno"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(names(ContactsScreenModel::compute(book, accounts, c.query)), c.shown) << c.query;
  }
  const ContactsScreenState all = ContactsScreenModel::compute(book, accounts, "");
  EXPECT_EQ(all.rows[0].subtitle, "201 · con Recepción");
  EXPECT_EQ(all.rows[2].avatar, "Á");
  EXPECT_EQ(all.activeFilters, 0);
  EXPECT_EQ(ContactsScreenModel::compute(book, {}, "").rows[0].subtitle, "201")
      << "a line that no longer exists is not named";
  const ContactsScreenState none = ContactsScreenModel::compute(book, accounts, "zz");
  EXPECT_EQ(none.emptyText, "Ningún contacto coincide con la búsqueda");
  EXPECT_EQ(none.activeFilters, 1);
  EXPECT_EQ(ContactsScreenModel::compute({}, accounts, "").emptyText, "La agenda está vacía");
  EXPECT_EQ(ContactsScreenModel::compute({Contact("x", "", "1")}, {}, "").rows[0].avatar, "?");
}

TEST(ContactEditModelTest, FormChecksTrimsAndKeepsIdentity) {
  EXPECT_EQ(ContactEditModel::required("   "), "Obligatorio");
  EXPECT_EQ(ContactEditModel::required(" a "), std::nullopt);
  EXPECT_FALSE(ContactEditModel::build(std::nullopt, "  ", "201", {}, "", {}));
  EXPECT_FALSE(ContactEditModel::build(std::nullopt, "Ana", " ", {}, "", {}));

  const auto fresh = ContactEditModel::build(std::nullopt, " Ana ", " 201 ", "l1", "   ", {});
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->name, "Ana");
  EXPECT_EQ(fresh->number, "201");
  EXPECT_EQ(fresh->note, std::nullopt) << "a note of blanks is none";
  EXPECT_EQ(fresh->id().rfind("ct-", 0), 0u);

  const Contact old("ct-7", "Ana", "201", std::nullopt, std::nullopt, std::nullopt,
                    *VelkiraDateTime::tryParse("2020-01-02T03:04:05"));
  const auto edited = ContactEditModel::build(old, "Ana B", "202", {}, " nota ", "builtin:x.wav");
  ASSERT_TRUE(edited);
  EXPECT_EQ(edited->id(), "ct-7");
  EXPECT_EQ(edited->createdAt(), old.createdAt());
  EXPECT_EQ(edited->note, "nota");
  EXPECT_EQ(edited->ringtone, "builtin:x.wav");
}

TEST(ContactEditModelTest, ADeletedLineShowsTheFirstEntry) {
  const auto choices = ContactEditModel::lineChoices({lineModel("l1"), lineModel("l2")});
  ASSERT_EQ(choices.size(), 3u);
  EXPECT_EQ(choices[0].title, "La cuenta elegida para llamar");
  EXPECT_EQ(ContactEditModel::shownLine(choices, "l2"), 2u);
  EXPECT_EQ(ContactEditModel::shownLine(choices, "gone"), 0u);
  EXPECT_EQ(ContactEditModel::shownLine(choices, std::nullopt), 0u);
}

TEST(ContactsToDialer, FillsTheNumberTakesOnlyARegisteredLineAndAsksForTheDialer) {
  auto engine = std::make_shared<FakeSipEngine>();
  platform::state::Container container;
  useEngine(container, engine);
  container.read(sipControllerProvider);
  engine->setRegistration("l1", RegistrationState::registered());
  settleApp();
  container.notifier(dialLineIdProvider).set(std::string("l0"));

  ContactsScreenModel::toDialer(container, Contact("ct-1", "Ana", "205", "l2"));
  EXPECT_EQ(container.read(dialNumberProvider), "205");
  EXPECT_EQ(container.read(dialLineIdProvider), "l0") << "an unregistered line is not taken";
  EXPECT_EQ(container.read(sectionRequestProvider), AppSection::dialer);

  container.notifier(sectionRequestProvider).set(std::nullopt);
  ContactsScreenModel::toDialer(container, Contact("ct-2", "Bruno", "206", "l1"));
  EXPECT_EQ(container.read(dialNumberProvider), "206");
  EXPECT_EQ(container.read(dialLineIdProvider), "l1");
  EXPECT_EQ(container.read(sectionRequestProvider), AppSection::dialer);
  container.dispose();
  settleApp();
}

}  // namespace
}  // namespace tavrin
