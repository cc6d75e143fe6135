// The shortcuts screen's rows: each switch's line in both positions, and a
// toggle reaching the setter of that switch and no other.
#include <gtest/gtest.h>

#include "src/features/shortcuts/presentation/keyboard_shortcuts_screen_model.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/storage_test_env.h"

namespace tavrin {
namespace {

using testing_support::awaitTask;
using testing_support::StorageTestEnv;

const ShortcutSwitchRow& rowOf(const std::vector<ShortcutGroup>& groups, ShortcutSwitch which) {
  for (const auto& g : groups) {
    for (const auto& r : g.rows) {
      if (r.which == which) return r;
    }
  }
  throw std::out_of_range("no row");
}

TEST(KeyboardShortcutsScreenModel, GroupsInOrderWithEachSwitchsLine) {
  const auto on = KeyboardShortcutsScreenModel::groups({});
  ASSERT_EQ(on.size(), 3u);
  EXPECT_EQ(on[0].heading, "DISCADOR Y MARCADO");
  EXPECT_EQ(on[1].heading, "CONTROL DE LLAMADAS");
  EXPECT_EQ(on[2].heading, "NAVEGACIÓN");
  EXPECT_EQ(on[1].rows.size(), 3u);
  const KeyboardShortcutsConfig allOff{false, false, false, false, false};
  const auto off = KeyboardShortcutsScreenModel::groups(allOff);
  const struct {
    ShortcutSwitch which;
    const char* whenOn;
    const char* whenOff;
  } cases[] = {
      {ShortcutSwitch::dialerDirectTyping,
       "Sí: números 0-9, *, # y + escriben directamente; Enter llama",
       "No: requiere hacer clic en el campo de texto"},
      {ShortcutSwitch::answerWithEnter, "Sí", "No"},
      {ShortcutSwitch::hangupWithEscape, "Sí", "No"},
      {ShortcutSwitch::toggleMuteWithShortcut, "Sí", "No"},
      {ShortcutSwitch::navigationShortcuts,
       "Sí: 1: Líneas, 2: Teclado, 3: Agenda, 4: Llamadas, 5: Ajustes", "No"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rowOf(on, c.which).subtitle, c.whenOn);
    EXPECT_TRUE(rowOf(on, c.which).on);
    EXPECT_EQ(rowOf(off, c.which).subtitle, c.whenOff);
    EXPECT_FALSE(rowOf(off, c.which).on);
  }
}

TEST(KeyboardShortcutsScreenModel, EachToggleChangesOnlyItsSwitch) {
  const struct {
    ShortcutSwitch which;
    KeyboardShortcutsConfig expected;
  } cases[] = {
      {ShortcutSwitch::dialerDirectTyping, {.dialerDirectTyping = false}},
      {ShortcutSwitch::answerWithEnter, {.answerWithEnter = false}},
      {ShortcutSwitch::hangupWithEscape, {.hangupWithEscape = false}},
      {ShortcutSwitch::toggleMuteWithShortcut, {.toggleMuteWithShortcut = false}},
      {ShortcutSwitch::navigationShortcuts, {.navigationShortcuts = false}},
  };
  for (const auto& c : cases) {
    StorageTestEnv env;
    auto notifier = KeyboardShortcutsNotifier::create();
    StorageTestEnv::settle();
    awaitTask(KeyboardShortcutsScreenModel::set(*notifier, c.which, false));
    EXPECT_EQ(notifier->state(), c.expected) << static_cast<int>(c.which);
  }
}

}  // namespace
}  // namespace tavrin
