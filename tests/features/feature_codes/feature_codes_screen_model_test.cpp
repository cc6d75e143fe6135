/*
 * Checks, without drawing anything, how the built-in codes and a central's own entries become the
 * rows of the codes screen, and how the edit form turns typed text into a code. Most tests hand a
 * plain list to compute() and compare the texts, enabled flags and menus it returns. One test
 * instead runs the row actions on a notifier over test storage, and it has to compute the state
 * again after each action because a state is a snapshot. The edit model tests cover titles,
 * questions, trimming and required fields.
 */
#include "src/features/feature_codes/presentation/feature_codes_screen_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/features/feature_codes/data/feature_codes_notifier.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/storage_test_env.h"

using namespace tavrin;
using testing_support::awaitTask;
using testing_support::StorageTestEnv;

namespace {

Central central(std::string id, std::string name) {
  Central c;
  c.id = std::move(id);
  c.name = std::move(name);
  c.domain = "pbx.example";
  return c;
}

// Returns a copy, so a test can set centralId or code on it without touching the built-in list. An
// unknown id throws with that id in the message, which tells a renamed built-in code apart from a
// failed expectation.
FeatureCode general(const std::string& id) {
  for (const FeatureCode& c : builtInFeatureCodes()) {
    if (c.id == id) return c;
  }
  throw std::runtime_error("no built-in code " + id);
}

// The pointer leads into the state passed in, so it holds only while that state lives and is not
// reassigned. Null means that no group lists the code.
const FeatureCodeRow* rowOf(const FeatureCodesScreenState& s, const std::string& id) {
  for (const auto& g : s.groups) {
    for (const auto& r : g.rows) {
      if (r.resolved.code.id == id) return &r;
    }
  }
  return nullptr;
}

// The built-in list with, for central "c1": pickup hidden, forward_on
// personalised as *21{}, and a code of its own.
std::vector<FeatureCode> withCentralChanges() {
  std::vector<FeatureCode> all = builtInFeatureCodes();
  // Keeping the general code's id while setting centralId is what ties this entry, and the
  // forward_on one below, to the built-in code of the same id.
  FeatureCode hidden = general("pickup");
  hidden.centralId = "c1";
  hidden.hidden = true;
  FeatureCode forward = general("forward_on");
  forward.centralId = "c1";
  forward.code = "*21{}";
  FeatureCode own;
  // This id matches no built-in code, so the entry counts as the central's own rather than as an
  // override.
  own.id = "custom-1";
  own.label = "Noche";
  own.code = "*99";
  own.centralId = "c1";
  all.push_back(hidden);
  all.push_back(forward);
  all.push_back(own);
  return all;
}

// A subtitle is built from parts joined by " · ": where the code comes from, the general code if
// it is overridden, how it is sent, and what it asks for. For forward_on the list holds *21{} for
// "c1", so the row shows *21{} and the subtitle still names the general *72{}.
TEST(FeatureCodesScreenModel, ACentralsRowsSayWhereEachCodeComesFromAndOfferItsOptions) {
  const auto s =
      FeatureCodesScreenModel::compute(withCentralChanges(), {central("c1", "Norte")}, "c1");
  ASSERT_EQ(s.centralId, std::optional<std::string>("c1"));
  EXPECT_EQ(s.centralTitle, std::optional<std::string>("Norte"));
  EXPECT_EQ(s.shownLevel, 1u);
  EXPECT_EQ(s.addLabel, "Agregar código de esta central");
  EXPECT_EQ(s.resetLabel, "Volver a los generales");
  using A = FeatureCodeRowAction;
  struct Case {
    const char* id;
    const char* subtitle;
    bool enabled;
    std::vector<A> menu;
  };
  // The menu follows the origin: a general code can be personalised or hidden, a hidden one only
  // shown again, an override edited, dropped or hidden. The central's own code has an empty menu.
  const Case cases[] = {
      {"agent_logout", "General · Se marca", true, {A::personalize, A::hide}},
      {"pickup",
       "Oculto en esta central · Se marca · pide: Interno que está sonando",
       false,
       {A::showAgain}},
      {"forward_on",
       "Personalizado en esta central · general: *72{} · Se marca · pide: Número o interno de "
       "destino",
       true,
       {A::edit, A::backToGeneral, A::hide}},
      {"dtmf_transfer",
       "General · En llamada · La central pide el número de destino",
       true,
       {A::personalize, A::hide}},
      {"custom-1", "Solo de esta central · Se marca", true, {}},
  };
  for (const Case& c : cases) {
    const FeatureCodeRow* row = rowOf(s, c.id);
    // Has to be fatal, since the row is dereferenced right below.
    ASSERT_NE(row, nullptr) << c.id;
    EXPECT_EQ(row->subtitle, c.subtitle) << c.id;
    EXPECT_EQ(row->enabled, c.enabled) << c.id;
    EXPECT_EQ(row->menu, c.menu) << c.id;
  }
  // The override stands in the general code's place; the own code comes last,
  // under its own group.
  EXPECT_EQ(rowOf(s, "forward_on")->code, "*21{}");
  // The index relies on the order of the built-in groups, so moving a group in that list breaks
  // these two checks.
  EXPECT_EQ(s.groups[2].heading, "DESVÍOS");
  EXPECT_EQ(s.groups[2].rows[0].resolved.code.id, "forward_on");
  // The own code was given no group in withCentralChanges(), and its row still gets a heading.
  EXPECT_EQ(s.groups.back().heading, "OTROS");
}

// With no centrals passed in, "c1" names nothing, so compute() drops the id and shows level 0, the
// only level left. The entries for "c1" are still in the list but have no effect: pickup is
// enabled, forward_on is *72{} again and custom-1 has no row.
TEST(FeatureCodesScreenModel, AGoneCentralFallsBackToTheGeneralListWithoutOptions) {
  const auto s = FeatureCodesScreenModel::compute(withCentralChanges(), {}, "c1");
  EXPECT_EQ(s.centralId, std::nullopt);
  EXPECT_EQ(s.shownLevel, 0u);
  ASSERT_EQ(s.levels.size(), 1u);
  EXPECT_EQ(s.levels[0].title, "General (todas las centrales)");
  EXPECT_EQ(s.addLabel, "Agregar código");
  const FeatureCodeRow* pickup = rowOf(s, "pickup");
  ASSERT_NE(pickup, nullptr);
  EXPECT_TRUE(pickup->enabled) << "the central's hiding plays no part in the general list";
  EXPECT_EQ(pickup->subtitle, "Se marca · pide: Interno que está sonando");
  // The row options are choices a central makes about a general code, so the general list offers
  // none.
  EXPECT_TRUE(pickup->menu.empty());
  EXPECT_EQ(rowOf(s, "forward_on")->code, "*72{}");
  EXPECT_EQ(rowOf(s, "custom-1"), nullptr);
}

// The level is chosen by the central's id, and the name only fills the text. An id without a name
// gives "esta central" instead of "Norte".
TEST(FeatureCodesScreenModel, ResetQuestionsNameTheirLevel) {
  EXPECT_EQ(FeatureCodesScreenModel::resetQuestion(std::nullopt, std::nullopt),
            (FeatureCodeQuestion{"Restaurar predeterminados",
                                 "Se pierden los cambios y los códigos agregados a los generales.",
                                 "Sí, restaurar"}));
  EXPECT_EQ(FeatureCodesScreenModel::resetQuestion("c1", "Norte").text,
            "Se borran los códigos propios de Norte: usa solo los generales.");
  EXPECT_EQ(FeatureCodesScreenModel::resetQuestion("c1", std::nullopt).text,
            "Se borran los códigos propios de esta central: usa solo los generales.");
}

// Hiding replaces the override: the entry for "c1" goes from *21{} to a hidden one that carries
// the general *72{}. Showing the code again therefore has no *21{} to return to, and the origin
// becomes general.
TEST(FeatureCodesScreenModel, HidingAnOverrideAndShowingItAgainBringsBackTheGeneralCode) {
  StorageTestEnv env;
  platform::state::Container container;
  auto& codes = container.notifier(featureCodesProvider);
  awaitTask(codes.import(withCentralChanges(), true));
  const auto before = FeatureCodesScreenModel::compute(container.read(featureCodesProvider),
                                                       {central("c1", "Norte")}, "c1");
  awaitTask(FeatureCodesScreenModel::apply(container, FeatureCodeRowAction::hide,
                                           rowOf(before, "forward_on")->resolved, "c1"));
  auto s = FeatureCodesScreenModel::compute(container.read(featureCodesProvider),
                                            {central("c1", "Norte")}, "c1");
  ASSERT_EQ(rowOf(s, "forward_on")->resolved.origin, FeatureCodeOrigin::hidden);
  EXPECT_EQ(rowOf(s, "forward_on")->code, "*72{}") << "the hiding entry is the general code";

  awaitTask(FeatureCodesScreenModel::apply(container, FeatureCodeRowAction::showAgain,
                                           rowOf(s, "forward_on")->resolved, "c1"));
  s = FeatureCodesScreenModel::compute(container.read(featureCodesProvider),
                                       {central("c1", "Norte")}, "c1");
  EXPECT_EQ(rowOf(s, "forward_on")->resolved.origin, FeatureCodeOrigin::general);
  EXPECT_EQ(rowOf(s, "forward_on")->code, "*72{}") << "not the old override";

  // Back to general on an override removes just that entry.
  FeatureCode again = general("agent_pause");
  // Same id as the built-in **2 plus a centralId, so saving it creates an override of agent_pause,
  // which backToGeneral then removes.
  again.centralId = "c1";
  again.code = "*88";
  awaitTask(codes.save(again));
  s = FeatureCodesScreenModel::compute(container.read(featureCodesProvider),
                                       {central("c1", "Norte")}, "c1");
  awaitTask(FeatureCodesScreenModel::apply(container, FeatureCodeRowAction::backToGeneral,
                                           rowOf(s, "agent_pause")->resolved, "c1"));
  s = FeatureCodesScreenModel::compute(container.read(featureCodesProvider),
                                       {central("c1", "Norte")}, "c1");
  EXPECT_EQ(rowOf(s, "agent_pause")->code, "**2");
  EXPECT_NE(rowOf(s, "custom-1"), nullptr) << "the central's own code stays";
  container.dispose();
}

// The same code yields different buttons depending on the level and on the model's fourth
// argument. With true there is a general code to return to, so the button is backToGeneral; with
// false, deleting is final and the button is deleteCode. A code not yet saved at this level has
// nothing to delete, hence none.
TEST(FeatureCodeEditModel, TitlesNoteAndDeleteButtonFollowTheLevelAndTheCode) {
  using D = FeatureCodeEditModel::DeleteButton;
  FeatureCode own = general("agent_logout");
  own.centralId = "c1";
  struct Case {
    const char* what;
    FeatureCodeEditModel model;
    const char* title;
    const char* subtitle;
    bool hasNote;
    D button;
  };
  const Case cases[] = {
      {"new general",
       {std::nullopt, std::nullopt, std::nullopt},
       "Nuevo código",
       "General",
       false,
       D::none},
      {"new at a central", {std::nullopt, "c1", "Norte"}, "Nuevo código", "Norte", false, D::none},
      {"general code, general level",
       {general("pickup"), std::nullopt, std::nullopt},
       "Editar código",
       "General",
       false,
       D::deleteCode},
      {"general code at a central",
       {general("pickup"), "c1", "Norte"},
       "Personalizar código",
       "Norte",
       true,
       D::none},
      {"override at its central",
       {own, "c1", "Norte", true},
       "Editar código",
       "Norte",
       false,
       D::backToGeneral},
      {"own code at its central",
       {own, "c1", "Norte", false},
       "Editar código",
       "Norte",
       false,
       D::deleteCode},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.model.title(), c.title) << c.what;
    EXPECT_EQ(c.model.subtitle(), c.subtitle) << c.what;
    EXPECT_EQ(c.model.note().has_value(), c.hasNote) << c.what;
    EXPECT_EQ(c.model.deleteButton(), c.button) << c.what;
  }
  // The note exists only when a general code is edited at a central, so dereferencing it is valid
  // here. Without a name the text falls back to "esta central".
  EXPECT_EQ(*FeatureCodeEditModel(general("pickup"), "c1", std::nullopt).note(),
            "Se guarda como código de esta central: reemplaza al general solo en ella. El "
            "general no cambia.");
  EXPECT_EQ(FeatureCodeEditModel(own, "c1", "Norte", true).deleteQuestion().text,
            "Se borra la versión de esta central de \"Salir como agente\" y vuelve a usarse la "
            "general.");
  // Deleting a general code names both its label and its code, while the question for an override
  // speaks of the central's version.
  EXPECT_EQ(
      FeatureCodeEditModel(general("pickup"), std::nullopt, std::nullopt).deleteQuestion().text,
      "Se borra \"Capturar la llamada de un interno\" (*8{}).");
}

// Outer spaces are cut before anything is decided, so a text of spaces only counts as empty. The
// group "   " becomes "Otros" and the description "  " becomes no value, while " Interno " is kept
// as "Interno".
TEST(FeatureCodeEditModel, SavingBuildsTheCodeOfTheLevelFromTrimmedTexts) {
  FeatureCodeForm form;
  form.label = "  Noche ";
  form.code = " *99{} ";
  form.kind = FeatureCodeKind::inCall;
  form.group = "   ";
  form.argLabel = " Interno ";
  form.description = "  ";
  // The number passed to build() becomes part of a new code's id: 1765000000123456 gives
  // "custom-1765000000123456".
  const FeatureCode made =
      FeatureCodeEditModel(std::nullopt, "c1", "Norte").build(form, 1'765'000'000'123'456);
  EXPECT_EQ(made.id, "custom-1765000000123456");
  EXPECT_EQ(made.centralId, std::optional<std::string>("c1"));
  EXPECT_EQ(made.label, "Noche");
  EXPECT_EQ(made.code, "*99{}");
  EXPECT_EQ(made.kind, FeatureCodeKind::inCall);
  EXPECT_EQ(made.group, "Otros");
  EXPECT_EQ(made.argLabel, std::optional<std::string>("Interno"));
  EXPECT_EQ(made.description, std::nullopt);
  EXPECT_FALSE(made.hidden);

  // Personalising keeps the general code's id under the central: an override.
  const FeatureCode personal =
      FeatureCodeEditModel(general("forward_on"), "c1", "Norte")
          .build(FeatureCodeEditModel(general("forward_on"), "c1", "Norte").initialForm(), 1);
  // The number 1 passed to build() goes unused here: an existing code keeps its id, and a new id
  // would turn the override into a separate code.
  EXPECT_EQ(personal.id, "forward_on");
  EXPECT_EQ(personal.centralId, std::optional<std::string>("c1"));

  // A label of one space and a code never filled in both count as missing. The form above passes
  // although its group and description are blank, as those are optional.
  FeatureCodeForm blank;
  blank.label = " ";
  const auto errors = FeatureCodeEditModel::validate(blank);
  EXPECT_EQ(errors.label, std::optional<std::string>("Obligatorio"));
  EXPECT_EQ(errors.code, std::optional<std::string>("Obligatorio"));
  EXPECT_FALSE(FeatureCodeEditModel::validate(form).any());
}

}  // namespace
