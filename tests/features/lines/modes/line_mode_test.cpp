#include "src/features/lines/domain/line_mode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace tavrin;

TEST(LineMode, LabelsAndNamesInTheirOrder) {
  struct Case {
    LineMode mode;
    const char* name;
    const char* label;
  };
  const Case cases[] = {
      {LineMode::normal, "normal", "Normal: suena"},
      {LineMode::doNotDisturb, "doNotDisturb", "No molestar"},
      {LineMode::autoAnswer, "autoAnswer", "Autoatender"},
      {LineMode::autoHangup, "autoHangup", "Autocortar"},
      {LineMode::silentAnswer, "silentAnswer", "Atención silenciosa"},
      {LineMode::answeringMachine, "answeringMachine", "Contestador"},
  };
  ASSERT_EQ(std::size(cases), kLineModes.size());
  for (std::size_t i = 0; i < kLineModes.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(kLineModes[i], cases[i].mode);
    EXPECT_EQ(static_cast<std::size_t>(cases[i].mode), i);
    EXPECT_STREQ(nameOf(cases[i].mode), cases[i].name);
    EXPECT_STREQ(labelOf(cases[i].mode), cases[i].label);
    EXPECT_EQ(lineModeNamed(cases[i].name), cases[i].mode);
  }
  EXPECT_EQ(lineModeNamed("DoNotDisturb"), std::nullopt);
  EXPECT_EQ(lineModeNamed(""), std::nullopt);
}

TEST(LineAction, LabelsNamesAndModesInTheirOrder) {
  struct Case {
    LineAction action;
    const char* name;
    const char* label;
    std::optional<LineMode> mode;
  };
  const Case cases[] = {
      {LineAction::call, "call", "Llamar desde esta línea", std::nullopt},
      {LineAction::doNotDisturb, "doNotDisturb", "No molestar", LineMode::doNotDisturb},
      {LineAction::answeringMachine, "answeringMachine", "Contestador", LineMode::answeringMachine},
      {LineAction::audioProfile, "audioProfile", "Perfil de audio", std::nullopt},
      {LineAction::autoAnswer, "autoAnswer", "Autoatender", LineMode::autoAnswer},
      {LineAction::autoHangup, "autoHangup", "Autocortar", LineMode::autoHangup},
      {LineAction::silentAnswer, "silentAnswer", "Atención silenciosa", LineMode::silentAnswer},
      {LineAction::setDefault, "setDefault", "Usar por defecto", std::nullopt},
      {LineAction::edit, "edit", "Editar", std::nullopt},
      {LineAction::select, "select", "Seleccionar", std::nullopt},
  };
  ASSERT_EQ(std::size(cases), kLineActions.size());
  for (std::size_t i = 0; i < kLineActions.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(kLineActions[i], cases[i].action);
    EXPECT_EQ(static_cast<std::size_t>(cases[i].action), i);
    EXPECT_STREQ(nameOf(cases[i].action), cases[i].name);
    EXPECT_STREQ(labelOf(cases[i].action), cases[i].label);
    EXPECT_EQ(modeOf(cases[i].action), cases[i].mode);
    EXPECT_EQ(lineActionNamed(cases[i].name), cases[i].action);
  }
  EXPECT_EQ(lineActionNamed("normal"), std::nullopt);
}
