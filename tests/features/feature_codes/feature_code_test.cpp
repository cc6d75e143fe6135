#include "src/features/feature_codes/domain/feature_code.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace tavrin;

namespace {

FeatureCode code(std::string id, std::string text, std::optional<std::string> centralId = {},
                 bool hidden = false, std::string group = "Otros") {
  FeatureCode c;
  c.id = std::move(id);
  c.label = "L " + c.id;
  c.code = std::move(text);
  c.centralId = std::move(centralId);
  c.hidden = hidden;
  c.group = std::move(group);
  return c;
}

// "id:origin:code[:base]" per resolved entry, so a table row reads at a glance.
std::vector<std::string> describe(const std::vector<ResolvedFeatureCode>& list) {
  std::vector<std::string> out;
  for (const auto& r : list) {
    std::string s = r.code.id + ":" + nameOf(r.origin) + ":" + r.code.code;
    if (r.base) s += ":" + r.base->code;
    out.push_back(s);
  }
  return out;
}

std::vector<std::string> ids(const std::vector<FeatureCode>& list) {
  std::vector<std::string> out;
  for (const auto& c : list) out.push_back(c.id);
  return out;
}

}  // namespace

TEST(FeatureCode, BuiltInList) {
  const auto& codes = builtInFeatureCodes();
  ASSERT_EQ(codes.size(), 28u);
  std::set<std::string> unique;
  for (const auto& c : codes) {
    SCOPED_TRACE(c.id);
    EXPECT_TRUE(unique.insert(c.id).second) << "ids are unique";
    EXPECT_EQ(c.centralId, std::nullopt);
    EXPECT_FALSE(c.hidden);
    EXPECT_EQ(c.needsArgument(), c.argLabel.has_value()) << "a value is asked exactly for {}";
    EXPECT_EQ(c.kind == FeatureCodeKind::inCall, c.group == "En llamada");
  }
  std::vector<std::string> groups;
  for (const auto& [group, list] : groupFeatureCodes(codes)) groups.push_back(group);
  EXPECT_EQ(groups, (std::vector<std::string>{"Colas", "Buzón", "Desvíos", "Llamadas",
                                              "Supervisión", "En llamada"}));

  struct Row {
    std::size_t index;
    const char* id;
    const char* label;
    const char* code;
    const char* group;
    std::optional<std::string> description;
    std::optional<std::string> argLabel;
  } rows[] = {
      {0, "agent_login", "Ingresar como agente", "**1{}", "Colas", {}, "Número de agente"},
      {3,
       "agent_pause_reason",
       "Pausa con motivo",
       "**2{}",
       "Colas",
       {},
       "Código de motivo (1 o 2 dígitos)"},
      {5, "agent_info", "Estado del agente", "**4", "Colas", "La central lo dice en voz alta", {}},
      {12, "voicemail_broadcast", "Mensaje a todos los buzones", "*5599", "Buzón", "Pide PIN", {}},
      {13,
       "forward_on",
       "Desviar mis llamadas",
       "*72{}",
       "Desvíos",
       {},
       "Número o interno de destino"},
      {20,
       "park",
       "Estacionar",
       "700",
       "Llamadas",
       "Transferir la llamada acá; la central dice en qué número quedó (701-720)",
       {}},
      {23, "whisper", "Escuchar y hablarle a un interno", "*6{}", "Supervisión",
       "Solo el interno oye al supervisor. Pide PIN", "Interno"},
      {26,
       "dtmf_transfer",
       "Transferir (por la central)",
       "#",
       "En llamada",
       "La central pide el número de destino",
       {}},
      {27, "dtmf_record", "Grabar a demanda", "*31", "En llamada", {}, {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    const auto& c = codes[r.index];
    EXPECT_EQ(c.id, r.id);
    EXPECT_EQ(c.label, r.label);
    EXPECT_EQ(c.code, r.code);
    EXPECT_EQ(c.group, r.group);
    EXPECT_EQ(c.description, r.description);
    EXPECT_EQ(c.argLabel, r.argLabel);
  }
}

TEST(FeatureCode, ResolveFillsEveryPlaceholder) {
  struct Case {
    const char* code;
    const char* argument;
    const char* expected;
    bool needsArgument;
  } cases[] = {
      {"*72{}", "  204 ", "*72204", true},
      {"{}*{}#", "15", "15*15#", true},
      {"*73", "204", "*73", false},
      {"**1{}", "", "**1", true},
      {"{", "9", "{", false},
      {"{{}}", "9", "{9}", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    FeatureCode fc = code("x", c.code);
    EXPECT_EQ(fc.resolve(c.argument), c.expected);
    EXPECT_EQ(fc.needsArgument(), c.needsArgument);
  }
  EXPECT_EQ(code("x", "*8{}").resolve(), "*8") << "the argument defaults to empty";
}

TEST(FeatureCode, JsonWritesOptionalKeysOnlyWhenSet) {
  FeatureCode plain = code("forward_off", "*73");
  EXPECT_EQ(plain.toJson().dump(),
            R"({"id":"forward_off","label":"L forward_off","code":"*73","kind":"dial",)"
            R"("group":"Otros"})");

  FeatureCode full = code("pickup", "*8{}", "pbx-1", true, "Llamadas");
  full.kind = FeatureCodeKind::inCall;
  full.description = "d";
  full.argLabel = "a";
  EXPECT_EQ(full.toJson().dump(),
            R"({"id":"pickup","label":"L pickup","code":"*8{}","kind":"inCall",)"
            R"("group":"Llamadas","description":"d","argLabel":"a","centralId":"pbx-1",)"
            R"("hidden":true})");
  EXPECT_EQ(FeatureCode::fromJson(full.toJson()), full);
  EXPECT_EQ(FeatureCode::fromJson(plain.toJson()), plain);
  for (const auto& c : builtInFeatureCodes()) EXPECT_EQ(FeatureCode::fromJson(c.toJson()), c);
}

TEST(FeatureCode, JsonReaderDefaults) {
  struct Case {
    const char* json;
    FeatureCodeKind kind;
    const char* group;
    bool hidden;
  } cases[] = {
      {R"({"id":"a","label":"b","code":"c"})", FeatureCodeKind::dial, "Otros", false},
      {R"({"id":"a","label":"b","code":"c","kind":"inCall","group":"G","hidden":true})",
       FeatureCodeKind::inCall, "G", true},
      {R"({"id":"a","label":"b","code":"c","kind":"INCALL"})", FeatureCodeKind::dial, "Otros",
       false},
      {R"({"id":"a","label":"b","code":"c","kind":5,"group":null,"hidden":null})",
       FeatureCodeKind::dial, "Otros", false},
      {R"({"id":"a","label":"b","code":"c","kind":["inCall"],"group":""})", FeatureCodeKind::dial,
       "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto fc = FeatureCode::fromJson(VelkiraJson::parse(c.json));
    EXPECT_EQ(fc.kind, c.kind);
    EXPECT_EQ(fc.group, c.group);
    EXPECT_EQ(fc.hidden, c.hidden);
  }
}

TEST(FeatureCode, JsonReaderRefusesWrongTypes) {
  const char* cases[] = {
      R"({"label":"b","code":"c"})",
      R"({"id":1,"label":"b","code":"c"})",
      R"({"id":"a","label":null,"code":"c"})",
      R"({"id":"a","label":"b"})",
      R"({"id":"a","label":"b","code":"c","group":3})",
      R"({"id":"a","label":"b","code":"c","description":true})",
      R"({"id":"a","label":"b","code":"c","argLabel":{}})",
      R"({"id":"a","label":"b","code":"c","centralId":7})",
      R"({"id":"a","label":"b","code":"c","hidden":"yes"})",
      R"({"id":"a","label":"b","code":"c","hidden":1})",
      R"(["id"])",
  };
  for (const char* json : cases) {
    EXPECT_THROW(FeatureCode::fromJson(VelkiraJson::parse(json)), nlohmann::json::exception)
        << json;
  }
}

TEST(FeatureCode, ResolutionPerLevel) {
  // General A, B, C; central X overrides B, hides C, adds D (written twice: the
  // later one wins in the first one's place) and F, and hides E, which no
  // general code has (left out). Central Y's entries never leak.
  const std::vector<FeatureCode> all = {
      code("D", "*d1", "X"), code("A", "*a"),
      code("B", "*b"),       code("B", "*bY", "Y"),
      code("C", "*c"),       code("C", "*cX", "X", true),
      code("B", "*bX", "X"), code("E", "*e", "X", true),
      code("F", "*f", "X"),  code("D", "*d2", "X"),
  };
  struct Case {
    std::optional<std::string> central;
    std::vector<std::string> resolved;
    std::vector<std::string> usable;
  } cases[] = {
      {std::nullopt, {"A:general:*a", "B:general:*b", "C:general:*c"}, {"A", "B", "C"}},
      {"X",
       {"A:general:*a", "B:overridden:*bX:*b", "C:hidden:*c:*c", "D:centralOnly:*d2",
        "F:centralOnly:*f"},
       {"A", "B", "D", "F"}},
      {"Y", {"A:general:*a", "B:overridden:*bY:*b", "C:general:*c"}, {"A", "B", "C"}},
      {"Z", {"A:general:*a", "B:general:*b", "C:general:*c"}, {"A", "B", "C"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.central.value_or("general"));
    EXPECT_EQ(describe(resolveFeatureCodes(all, c.central)), c.resolved);
    EXPECT_EQ(ids(featureCodesFor(all, c.central)), c.usable);
  }
  // The override stands in the general code's place, with the central's text.
  EXPECT_EQ(featureCodesFor(all, "X")[1].code, "*bX");
}

TEST(FeatureCode, ResolutionWithoutTheGeneralCode) {
  // Once the general "B" is gone, X's override is a code of its own and X's
  // hiding of "C" hides nothing.
  const std::vector<FeatureCode> all = {
      code("A", "*a"),
      code("B", "*bX", "X"),
      code("C", "*cX", "X", true),
  };
  EXPECT_EQ(describe(resolveFeatureCodes(all, "X")),
            (std::vector<std::string>{"A:general:*a", "B:centralOnly:*bX"}));
  EXPECT_EQ(describe(resolveFeatureCodes(all, std::nullopt)),
            std::vector<std::string>{"A:general:*a"});
}

TEST(FeatureCode, AHiddenGeneralCodeIsStillGeneral) {
  // The flag only means something on a central's entry.
  const std::vector<FeatureCode> all = {code("A", "*a", std::nullopt, true)};
  EXPECT_EQ(describe(resolveFeatureCodes(all, std::nullopt)),
            std::vector<std::string>{"A:general:*a"});
  EXPECT_EQ(ids(featureCodesFor(all, "X")), std::vector<std::string>{"A"});
}

TEST(FeatureCode, GroupsInOrderOfFirstAppearance) {
  const std::vector<FeatureCode> list = {
      code("1", "", {}, false, "x"), code("2", "", {}, false, "y"), code("3", "", {}, false, "x"),
      code("4", "", {}, false, "z"), code("5", "", {}, false, "y"),
  };
  auto groups = groupFeatureCodes(list);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].first, "x");
  EXPECT_EQ(ids(groups[0].second), (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(groups[1].first, "y");
  EXPECT_EQ(ids(groups[1].second), (std::vector<std::string>{"2", "5"}));
  EXPECT_EQ(groups[2].first, "z");
  EXPECT_TRUE(groupFeatureCodes({}).empty());
}
