#include "src/features/backup/domain/backup_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/features/backup/codec/backup_fixtures.h"

using namespace tavrin;
using testing_support::FixedBackupClock;
using testing_support::kBackupInstantMicros;
using testing_support::sampleBackup;

namespace {

// The made ids of this clock: prefix, the instant in microseconds, position.
std::string madeId(const std::string& prefix, int index) {
  return prefix + "-" + std::to_string(kBackupInstantMicros) + "-" + std::to_string(index);
}

// The message decode refuses text with, or "" when it accepts it.
std::string refusal(const std::string& text) {
  try {
    BackupCodec::decode(text);
  } catch (const BackupFormatException& e) {
    return e.message();
  }
  return "";
}

// A version 2 file whose sections are the given JSON object text.
std::string withSections(const std::string& sections) {
  return R"({"format": "tavrin-connect/backup", "version": 2, "sections": )" + sections + "}";
}

const char* const kSampleFile = R"({
  "format": "tavrin-connect/backup",
  "version": 2,
  "exportedAt": "2026-03-05T11:07:09.045",
  "includesPasswords": true,
  "sections": {
    "centrals": [
      {
        "id": "pbx-1",
        "name": "Central Córdoba",
        "domain": "pbx.example.com",
        "port": 5080,
        "transport": "tcp"
      },
      {
        "id": "pbx-2",
        "domain": "ws.example.com",
        "port": 5060,
        "transport": "wss",
        "wsUrl": "wss://ws.example.com/ws"
      }
    ],
    "accounts": [
      {
        "id": "acc-1",
        "label": "Recepción",
        "tags": [
          "frente",
          "día"
        ],
        "domain": "pbx.example.com",
        "port": 5080,
        "transport": "tcp",
        "username": "201",
        "authUsername": "auth201",
        "displayName": "Recepción Ñandú",
        "wsUrl": null,
        "codecs": [
          "PCMU",
          "PCMA"
        ],
        "autoRegister": true,
        "centralId": "pbx-1",
        "password": "clave-201"
      },
      {
        "id": "acc-2",
        "label": null,
        "tags": [],
        "domain": "pbx.example.com",
        "port": 5060,
        "transport": "udp",
        "username": "202",
        "authUsername": null,
        "displayName": null,
        "wsUrl": null,
        "codecs": [
          "opus"
        ],
        "autoRegister": false,
        "centralId": "pbx-1",
        "password": "s3cr\"to/202"
      },
      {
        "id": "acc-3",
        "label": null,
        "tags": [],
        "domain": "ws.example.com",
        "port": 5060,
        "transport": "wss",
        "username": "203",
        "authUsername": null,
        "displayName": null,
        "wsUrl": "wss://ws.example.com/ws",
        "codecs": [
          "PCMU",
          "PCMA"
        ],
        "autoRegister": true,
        "centralId": "pbx-2"
      }
    ],
    "contacts": [
      {
        "id": "ct-1",
        "name": "Ana Gómez",
        "number": "1001",
        "accountId": "acc-1",
        "note": "llamar después de las 15",
        "ringtone": "builtin:oldphone-mono.wav"
      },
      {
        "id": "ct-2",
        "name": "Bruno",
        "number": "sip:bruno@pbx.example.com"
      },
      {
        "id": "ct-3",
        "name": "Carla",
        "number": "1003"
      }
    ],
    "featureCodes": [
      {
        "id": "pickup",
        "label": "Capturar",
        "code": "*8{}",
        "kind": "dial",
        "group": "Llamadas",
        "argLabel": "Interno",
        "centralId": "pbx-1"
      },
      {
        "id": "custom-1",
        "label": "Grabar",
        "code": "*31",
        "kind": "inCall",
        "group": "Otros",
        "description": "A demanda",
        "hidden": true
      }
    ]
  }
})";

class BackupCodecTest : public ::testing::Test {
 protected:
  FixedBackupClock clock;
};

}  // namespace

TEST_F(BackupCodecTest, WritesTheFixedLayoutAndReadsItBackToTheSameBytes) {
  const std::string file = BackupCodec::encode(sampleBackup());
  EXPECT_EQ(file, kSampleFile);

  const BackupData back = BackupCodec::decode(file);
  EXPECT_EQ(BackupCodec::encode(back), file) << "decode then encode changes nothing";

  const BackupData sample = sampleBackup();
  EXPECT_EQ(back.centrals, sample.centrals);
  EXPECT_EQ(back.featureCodes, sample.featureCodes);
  ASSERT_EQ(back.accounts->size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const AccountBackup& got = (*back.accounts)[i];
    const AccountBackup& want = (*sample.accounts)[i];
    EXPECT_EQ(got.model.account().toJson(), want.model.account().toJson());
    EXPECT_EQ(got.model.autoRegister(), want.model.autoRegister());
    EXPECT_EQ(got.model.centralId(), want.model.centralId());
    EXPECT_EQ(got.password, want.password);
  }
  ASSERT_EQ(back.contacts->size(), 3u);
  const Contact& ana = (*back.contacts)[0];
  EXPECT_EQ(ana.id(), "ct-1");
  EXPECT_EQ(ana.accountId, "acc-1");
  EXPECT_EQ(ana.note, "llamar después de las 15");
  EXPECT_EQ(ana.ringtone, "builtin:oldphone-mono.wav");
  EXPECT_EQ((*back.contacts)[1].ringtone, std::nullopt) << "a file of this machine stays here";
}

TEST_F(BackupCodecTest, WritesOnlyTheGivenPartsAndNoPasswordKeyWithoutPasswords) {
  BackupData sample = sampleBackup();
  for (auto& a : *sample.accounts) a.password.reset();
  sample.centrals.reset();
  sample.featureCodes = std::vector<FeatureCode>{};
  (*sample.accounts)[0] = {
      SipAccountModel((*sample.accounts)[0].model.account(), true, std::nullopt), std::nullopt};
  const std::string file = BackupCodec::encode(sample);
  EXPECT_NE(file.find(R"("includesPasswords": false)"), std::string::npos);
  EXPECT_EQ(nlohmann::ordered_json::parse(file)["sections"]["accounts"][0].count("centralId"), 0u)
      << "an account without a central has no key for it";
  EXPECT_EQ(file.find("password"), std::string::npos);
  EXPECT_EQ(file.find("centrals"), std::string::npos) << "an absent part has no key at all";
  EXPECT_NE(file.find(R"("featureCodes": [])"), std::string::npos);

  const BackupData back = BackupCodec::decode(file);
  EXPECT_FALSE(back.has(BackupPart::centrals));
  EXPECT_EQ(back.count(BackupPart::accounts), 3u);
  EXPECT_EQ(back.count(BackupPart::featureCodes), 0u);
  EXPECT_FALSE(back.hasPasswords());

  BackupData onlyContacts;
  onlyContacts.contacts = sample.contacts;
  EXPECT_NE(BackupCodec::encode(onlyContacts).find(R"("includesPasswords": false)"),
            std::string::npos);
  EXPECT_EQ(BackupCodec::encode(BackupData{}).find("includesPasswords\": true"), std::string::npos);
}

TEST_F(BackupCodecTest, ReadsTheOlderSinglePartFiles) {
  const BackupData accounts = BackupCodec::decode(R"({
    "format": "tavrin-connect/accounts", "version": 99,
    "accounts": [{"id": "acc-9", "domain": "pbx", "username": "209", "password": "pw",
                  "centralId": "pbx-1", "autoRegister": false}],
    "contacts": [{"name": "ignored", "number": "1"}]})");
  EXPECT_FALSE(accounts.has(BackupPart::centrals));
  EXPECT_FALSE(accounts.has(BackupPart::contacts)) << "only the file's own part";
  EXPECT_FALSE(accounts.has(BackupPart::featureCodes));
  ASSERT_EQ(accounts.count(BackupPart::accounts), 1u);
  const AccountBackup& a = accounts.accounts->front();
  EXPECT_EQ(a.model.id(), "acc-9");
  EXPECT_EQ(a.model.account().username, "209");
  EXPECT_EQ(a.model.centralId(), "pbx-1");
  EXPECT_FALSE(a.model.autoRegister());
  EXPECT_EQ(a.password, "pw");

  const BackupData contacts = BackupCodec::decode(R"({
    "format": "tavrin-connect/contacts",
    "contacts": [{"id": "ct-7", "name": " Dora ", "number": " 1007 "}, {"name": "Eva", "number": "8"}],
    "accounts": [{"domain": "pbx", "username": "1"}]})");
  EXPECT_FALSE(contacts.has(BackupPart::accounts));
  ASSERT_EQ(contacts.count(BackupPart::contacts), 2u);
  EXPECT_EQ((*contacts.contacts)[0].id(), "ct-7");
  EXPECT_EQ((*contacts.contacts)[0].name, "Dora");
  EXPECT_EQ((*contacts.contacts)[0].number, "1007");
  EXPECT_EQ((*contacts.contacts)[1].id(), madeId("ct", 1));

  EXPECT_EQ(refusal(R"({"format": "tavrin-connect/accounts"})"),
            "La lista \"accounts\" no es válida");
  EXPECT_EQ(refusal(R"({"format": "tavrin-connect/contacts", "contacts": {}})"),
            "La lista \"contacts\" no es válida");
}

TEST_F(BackupCodecTest, RefusesEachWrongFileWithItsOwnSentence) {
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  const std::string notOurs = "El archivo no es una exportación de Tavrin Diduzav";
  const std::string notJson = "El archivo no es JSON válido";
  const std::string version = "Versión de archivo no soportada: ";
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  const std::vector<Case> cases = {
      {"empty text", "", notJson},
      {"syntax error", R"({"format": )", notJson},
      {"malformed UTF-8", "{\"format\": \"\xC3\x28\"}", notJson},
      {"a number no double holds", R"({"version": 1e999})", notJson},
      {"nesting no backup has",
       R"({"format": "tavrin-connect/backup", "version": 2, "sections": {"centrals": )" + deep +
           "}}",
       notJson},
      {"top-level array", "[]", notOurs},
      {"top-level text", R"("tavrin-connect/backup")", notOurs},
      {"no format", R"({"version": 2, "sections": {}})", notOurs},
      {"another format", R"({"format": "other/backup", "version": 2, "sections": {}})", notOurs},
      {"format not a text", R"({"format": 1, "version": 2, "sections": {}})", notOurs},
      {"version 3", R"({"format": "tavrin-connect/backup", "version": 3, "sections": {}})",
       version + "3"},
      {"version as text", R"({"format": "tavrin-connect/backup", "version": "2", "sections": {}})",
       version + "2"},
      {"no version", R"({"format": "tavrin-connect/backup", "sections": {}})", version + "null"},
      {"version null", R"({"format": "tavrin-connect/backup", "version": null, "sections": {}})",
       version + "null"},
      {"version 2.0", R"({"format": "tavrin-connect/backup", "version": 2.0, "sections": {}})",
       version + "2.0"},
      {"version true", R"({"format": "tavrin-connect/backup", "version": true, "sections": {}})",
       version + "true"},
      {"version beyond int64",
       R"({"format": "tavrin-connect/backup", "version": 18446744073709551615, "sections": {}})",
       version + "18446744073709551615"},
      {"no sections", R"({"format": "tavrin-connect/backup", "version": 2})", "Falta \"sections\""},
      {"sections a list", R"({"format": "tavrin-connect/backup", "version": 2, "sections": []})",
       "Falta \"sections\""},
      {"centrals null", withSections(R"({"centrals": null})"),
       "La lista \"centrals\" no es válida"},
      {"a central a number", withSections(R"({"centrals": [{"domain": "a"}, 1]})"),
       "La lista \"centrals\" no es válida"},
      {"accounts an object", withSections(R"({"accounts": {}})"),
       "La lista \"accounts\" no es válida"},
      {"contacts a text", withSections(R"({"contacts": "x"})"),
       "La lista \"contacts\" no es válida"},
      {"a code a list", withSections(R"({"featureCodes": [[]]})"),
       "La lista \"featureCodes\" no es válida"},
      {"the list checked before its items", withSections(R"({"centrals": [{}, 2]})"),
       "La lista \"centrals\" no es válida"},
      {"central without domain", withSections(R"({"centrals": [{"id": "pbx-1"}]})"),
       "La central 1 no tiene host (domain)"},
      {"central with a blank domain",
       withSections(R"({"centrals": [{"domain": "a"}, {"domain": " \t"}]})"),
       "La central 2 no tiene host (domain)"},
      {"central with a number for domain", withSections(R"({"centrals": [{"domain": 5}]})"),
       "La central 1 no tiene host (domain)"},
      {"account without domain", withSections(R"({"accounts": [{"username": "1"}]})"),
       "La cuenta 1 no tiene central (domain)"},
      {"account without username",
       withSections(
           R"({"accounts": [{"domain": "a", "username": "1"}, {"domain": "a", "username": " "}]})"),
       "La cuenta 2 no tiene interno (username)"},
      {"contact without name", withSections(R"({"contacts": [{"number": "1"}]})"),
       "El contacto 1 no tiene nombre (name)"},
      {"contact with a blank name",
       withSections(R"({"contacts": [{"name": "  ", "number": "1"}]})"),
       "El contacto 1 no tiene nombre (name)"},
      {"contact without number",
       withSections(R"({"contacts": [{"name": "a", "number": "1"}, {"name": "b", "number": 7}]})"),
       "El contacto 2 no tiene número (number)"},
      {"code without label", withSections(R"({"featureCodes": [{"code": "*1"}]})"),
       "El código 1 no tiene nombre o código"},
      {"code with a blank label",
       withSections(R"({"featureCodes": [{"label": " ", "code": "*1"}]})"),
       "El código 1 no tiene nombre o código"},
      {"code with an empty code",
       withSections(
           R"({"featureCodes": [{"label": "a", "code": "*1"}, {"label": "b", "code": ""}]})"),
       "El código 2 no tiene nombre o código"},
      {"the first part's error wins", withSections(R"({"featureCodes": [{}], "centrals": [{}]})"),
       "La central 1 no tiene host (domain)"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.text), c.message) << c.what;
}

TEST_F(BackupCodecTest, AFieldOfTheWrongTypeNamesItsItemInEverySection) {
  struct Case {
    const char* section;
    const char* item;
    std::string message;
  };
  const std::string central = R"("domain": "pbx")";
  const std::string account = R"("domain": "pbx", "username": "201")";
  const std::string code = R"("label": "Pausa", "code": "**2")";
  const std::vector<Case> cases = {
      {"centrals", R"("port": "5060")", "La central 2 tiene datos con un tipo inválido"},
      {"centrals", R"("name": 1)", "La central 2 tiene datos con un tipo inválido"},
      {"centrals", R"("transport": 3)", "La central 2 tiene datos con un tipo inválido"},
      {"centrals", R"("wsUrl": [])", "La central 2 tiene datos con un tipo inválido"},
      {"accounts", R"("autoRegister": "yes")", "La cuenta 2 tiene datos con un tipo inválido"},
      {"accounts", R"("autoRegister": null)", "La cuenta 2 tiene datos con un tipo inválido"},
      {"accounts", R"("port": "5060")", "La cuenta 2 tiene datos con un tipo inválido"},
      {"accounts", R"("port": 99999999999)", "La cuenta 2 tiene datos con un tipo inválido"},
      {"accounts", R"("tags": "frente")", "La cuenta 2 tiene datos con un tipo inválido"},
      {"accounts", R"("codecs": ["PCMU", 8])", "La cuenta 2 tiene datos con un tipo inválido"},
      {"accounts", R"("label": false)", "La cuenta 2 tiene datos con un tipo inválido"},
      {"featureCodes", R"("group": 5)", "El código 2 tiene datos con un tipo inválido"},
      {"featureCodes", R"("description": {})", "El código 2 tiene datos con un tipo inválido"},
      {"featureCodes", R"("argLabel": 1)", "El código 2 tiene datos con un tipo inválido"},
      {"featureCodes", R"("centralId": 1)", "El código 2 tiene datos con un tipo inválido"},
      {"featureCodes", R"("hidden": "yes")", "El código 2 tiene datos con un tipo inválido"},
  };
  for (const auto& c : cases) {
    const std::string& good = std::string(c.section) == "centrals"   ? central
                              : std::string(c.section) == "accounts" ? account
                                                                     : code;
    const std::string text = withSections(std::string("{\"") + c.section + "\": [{" + good +
                                          "}, {" + good + ", " + c.item + "}]}");
    EXPECT_EQ(refusal(text), c.message) << c.section << " " << c.item;
  }
  // Contacts have no field whose type can refuse the file: a wrong one is left out.
  const BackupData contacts = BackupCodec::decode(withSections(
      R"({"contacts": [{"id": 5, "name": "Ana", "number": "1", "accountId": 2, "note": [], "ringtone": 1}]})"));
  const Contact& ana = contacts.contacts->front();
  EXPECT_EQ(ana.id(), madeId("ct", 0));
  EXPECT_EQ(ana.accountId, std::nullopt);
  EXPECT_EQ(ana.note, std::nullopt);
  EXPECT_EQ(ana.ringtone, std::nullopt);
}

TEST_F(BackupCodecTest, KeepsUsableIdsAndMakesTheOthersUniqueWithinEachList) {
  const BackupData data = BackupCodec::decode(withSections(R"({
    "centrals": [{"id": "pbx-1", "domain": "a"}, {"id": "pbx-1", "domain": "b"}, {"domain": "c"},
                 {"id": "", "domain": "d"}, {"id": "  ", "domain": "e"}],
    "accounts": [{"domain": "a", "username": "1"}, {"id": "pbx-1", "domain": "a", "username": "2"},
                 {"id": "acc-7", "domain": "a", "username": "3"}, {"id": "acc-7", "domain": "a", "username": "4"}],
    "contacts": [{"id": "ct-1", "name": "a", "number": "1"}, {"id": "ct-1", "name": "b", "number": "2"}],
    "featureCodes": [{"id": "pickup", "label": "a", "code": "1"}, {"id": "pickup", "label": "b", "code": "2"},
                     {"label": "c", "code": "3"}, {"id": "", "label": "d", "code": "4"},
                     {"id": 7, "label": "e", "code": "5"}]})"));
  std::vector<std::string> centrals, accounts, contacts, codes;
  for (const auto& c : *data.centrals) centrals.push_back(c.id);
  for (const auto& a : *data.accounts) accounts.push_back(a.model.id());
  for (const auto& c : *data.contacts) contacts.push_back(c.id());
  for (const auto& c : *data.featureCodes) codes.push_back(c.id);
  EXPECT_EQ(centrals, (std::vector<std::string>{"pbx-1", madeId("pbx", 1), madeId("pbx", 2),
                                                madeId("pbx", 3), "  "}));
  EXPECT_EQ(accounts,
            (std::vector<std::string>{madeId("acc", 0), "pbx-1", "acc-7", madeId("acc", 3)}))
      << "each list keeps its own set of ids";
  EXPECT_EQ((*data.accounts)[0].model.account().id, madeId("acc", 0)) << "the line carries it too";
  EXPECT_EQ(contacts, (std::vector<std::string>{"ct-1", madeId("ct", 1)}));
  EXPECT_EQ(codes,
            (std::vector<std::string>{"pickup", "pickup", "custom-2", "custom-3", "custom-4"}))
      << "codes share ids on purpose: an override has its general code's";
}

TEST_F(BackupCodecTest, AMadeIdThatIsTakenGrowsUntilItIsFree) {
  const std::string taken = madeId("pbx", 1);
  const BackupData data = BackupCodec::decode(
      withSections(R"({"centrals": [{"id": ")" + taken + R"(", "domain": "a"}, {"id": ")" + taken +
                   R"(-x", "domain": "b"}, {"domain": "c"}]})"));
  ASSERT_EQ(data.centrals->size(), 3u);
  EXPECT_EQ((*data.centrals)[2].id, madeId("pbx", 2));
  const BackupData again = BackupCodec::decode(withSections(R"({"centrals": [{"id": ")" + taken +
                                                            R"(", "domain": "a"}, {"id": ")" +
                                                            taken + R"(", "domain": "b"}]})"));
  EXPECT_EQ((*again.centrals)[1].id, taken + "-x");
}

TEST_F(BackupCodecTest, ReadsOptionalValuesLeniently) {
  const BackupData data = BackupCodec::decode(withSections(R"({
    "centrals": [{"id": "pbx-1", "domain": " pbx ", "transport": "sctp"}],
    "accounts": [{"domain": "a", "username": "1", "password": "", "centralId": ""},
                 {"domain": "a", "username": "2", "password": 5, "centralId": 9, "autoRegister": false},
                 {"domain": "a", "username": "3", "password": "pw", "centralId": "pbx-1"}],
    "contacts": [{"name": "  Ana  ", "number": "\t1001 ", "ringtone": "/tmp/a.wav", "note": ""}],
    "featureCodes": [{"label": "Blancos", "code": "   ", "kind": "phone"}],
    "other": 1})"));
  const Central& central = data.centrals->front();
  EXPECT_EQ(central.domain, " pbx ") << "kept as written";
  EXPECT_EQ(central.port, 5060);
  EXPECT_EQ(central.transport, SipTransport::udp);

  const auto& accounts = *data.accounts;
  EXPECT_EQ(accounts[0].password, std::nullopt);
  EXPECT_EQ(accounts[0].model.centralId(), std::nullopt);
  EXPECT_TRUE(accounts[0].model.autoRegister()) << "absent reads as true";
  EXPECT_EQ(accounts[1].password, std::nullopt);
  EXPECT_EQ(accounts[1].model.centralId(), std::nullopt);
  EXPECT_FALSE(accounts[1].model.autoRegister());
  EXPECT_EQ(accounts[2].password, "pw");
  EXPECT_EQ(accounts[2].model.centralId(), "pbx-1");
  EXPECT_TRUE(data.hasPasswords());

  const Contact& ana = data.contacts->front();
  EXPECT_EQ(ana.name, "Ana");
  EXPECT_EQ(ana.number, "1001");
  EXPECT_EQ(ana.ringtone, std::nullopt);
  EXPECT_EQ(ana.note, std::nullopt);

  const FeatureCode& code = data.featureCodes->front();
  EXPECT_EQ(code.code, "   ") << "a code is not trimmed";
  EXPECT_EQ(code.kind, FeatureCodeKind::dial);
  EXPECT_EQ(code.group, "Otros");
  EXPECT_FALSE(code.hidden);
}

TEST_F(BackupCodecTest, AcceptsOlderVersionsAndTellsPresentPartsFromAbsentOnes) {
  struct Case {
    const char* what;
    std::string text;
    bool centrals;
    bool empty;
  };
  const std::vector<Case> cases = {
      {"version -1", R"({"format": "tavrin-connect/backup", "version": -1, "sections": {}})", false,
       true},
      {"version 0", R"({"format": "tavrin-connect/backup", "version": 0, "sections": {}})", false,
       true},
      {"version 1, an empty list",
       R"({"format": "tavrin-connect/backup", "version": 1, "sections": {"centrals": []}})", true,
       true},
      {"every part empty",
       withSections(R"({"centrals": [], "accounts": [], "contacts": [], "featureCodes": []})"),
       true, true},
      {"one item", withSections(R"({"centrals": [{"domain": "a"}]})"), true, false},
  };
  for (const auto& c : cases) {
    const BackupData data = BackupCodec::decode(c.text);
    EXPECT_EQ(data.has(BackupPart::centrals), c.centrals) << c.what;
    EXPECT_EQ(data.isEmpty(), c.empty) << c.what;
    EXPECT_FALSE(data.hasPasswords()) << c.what;
  }
  const BackupData empty = BackupCodec::decode(withSections(R"({"centrals": []})"));
  EXPECT_EQ(empty.count(BackupPart::centrals), 0u);
  EXPECT_EQ(empty.count(BackupPart::accounts), std::nullopt);
}
