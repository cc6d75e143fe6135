// Where the keyboard focus goes on a real desktop: the program under a
// window manager, key presses and clicks made by the X server (XTEST), the
// focus read through the accessibility tree.
//
// - With two registered lines, the dialer's "Llamar con" chip reached by Tab
//   opens the line picker with Space; Tab and Shift+Tab then go round inside
//   the picker, and a digit typed there goes to its search, never to the
//   dialer's field. Escape clears the search, the next one closes the
//   picker, and the focus is on the chip again: the next Space opens the
//   picker once more.
// - A drop-down ("Colchón de audio" in Ajustes) reports the focus to
//   assistive technology, and keeps it after a choice made with the keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/features/shell/program_at_the_desk.h"
#include "tests/support/e2e/seeded_program.h"
#include "tests/support/e2e/x_input.h"
#include "tests/support/peer_process.h"
#include "tests/support/stored_lines.h"
#include "tests/tavrin_linphone/media/shared_pulse.h"

namespace {

using namespace testing_support;

// The first showing node (depth first) that the predicate takes.
std::optional<AccessibleNode> firstWhere(const AccessibleNode& node,
                                         const std::function<bool(const AccessibleNode&)>& take) {
  if (take(node)) return node;
  for (const AccessibleNode& child : node.children()) {
    if (!child.showing()) continue;
    if (auto found = firstWhere(child, take)) return found;
  }
  return std::nullopt;
}

struct DeskFocus : ProgramAtTheDesk {
  void SetUp() override { startWith({"ana", "beto"}); }

  // The node that holds the keyboard focus now, read anew.
  std::optional<AccessibleNode> focused() {
    program->app.focused();  // the whole tree is read anew
    return firstWhere(program->app, [](const AccessibleNode& n) { return n.focused(); });
  }
  std::string focusedName() {
    auto f = focused();
    return f ? f->roleName() + ": " + f->name() : "<nothing>";
  }
  std::optional<AccessibleNode> chip() {
    program->app.focused();
    return firstWhere(program->app, [](const AccessibleNode& n) {
      return n.roleName() == "push button" && n.name().rfind("Llamar con ", 0) == 0;
    });
  }
  bool chipFocused() {
    auto c = chip();
    return c && c->focused();
  }
  std::string numberText() {
    auto node = program->app.findFresh("Número", "text");
    return node ? node->text() : "<none>";
  }
  bool pickerOpen() { return program->app.findFresh("Buscar línea", "text").has_value(); }
  std::string searchText() {
    auto node = program->app.findFresh("Buscar línea", "text");
    return node ? node->text() : "<none>";
  }
  // The dialer's field holds the focus once the splash has handed over.
  bool deskReady() {
    return waitUntil(
        [&] {
          auto number = program->app.findFresh("Número", "text");
          return number && number->focused();
        },
        10000);
  }

};

TEST_F(DeskFocus, TabStaysInsideTheLinePickerAndTheFocusReturnsToTheChip) {
  ASSERT_TRUE(deskReady()) << accessibleTree(program->app);
  ASSERT_TRUE(waitUntil([&] { return chip().has_value(); }, 10000)) << accessibleTree(program->app);
  // From the number field to the chip, by keys.
  bool onChip = false;
  for (int i = 0; i < 40 && !onChip; ++i) {
    input->press("shift+Tab");
    onChip = waitUntil([&] { return chipFocused(); }, 400, 40);
  }
  ASSERT_TRUE(onChip) << "Shift+Tab never reached the line chip\n" << accessibleTree(program->app);
  ASSERT_TRUE(input->press("space"));
  ASSERT_TRUE(waitUntil([&] { return pickerOpen(); }, 5000)) << accessibleTree(program->app);
  ASSERT_TRUE(program->app.waitFor("Cancelar", "push button", 5000));

  // What the picker holds: its search, its two lines and "Cancelar".
  const std::set<std::string> inPicker = {"text: Buscar línea", "push button: Cancelar",
                                          "push button: ana@127.0.0.1",
                                          "push button: beto@127.0.0.1"};
  for (const char* key : {"Tab", "shift+Tab"}) {
    for (int i = 0; i < 8; ++i) {
      ASSERT_TRUE(input->press(key));
      std::string seen;
      const bool inside = waitUntil(
          [&] {
            seen = focusedName();
            return inPicker.count(seen) > 0;
          },
          2000, 50);
      ASSERT_TRUE(inside) << key << " number " << i + 1 << " left the picker for " << seen << "\n"
                          << accessibleTree(program->app);
    }
  }
  // A digit typed now goes to the picker's search, where the focus came
  // back to, and stays out of the dialer's field. The first Escape clears
  // the search and leaves the picker open; the next one closes it.
  ASSERT_TRUE(input->press("7"));
  ASSERT_TRUE(waitUntil([&] { return searchText() == "7"; }, 5000))
      << "the search did not take the digit; the focus is on " << focusedName();
  ASSERT_TRUE(input->press("Escape"));
  ASSERT_TRUE(waitUntil([&] { return searchText().empty(); }, 5000))
      << "Escape did not clear the search\n"
      << accessibleTree(program->app);
  EXPECT_TRUE(pickerOpen()) << "the Escape that cleared the search closed the picker";
  ASSERT_TRUE(input->press("Escape"));
  ASSERT_TRUE(waitUntil([&] { return !pickerOpen(); }, 5000)) << accessibleTree(program->app);
  EXPECT_EQ(numberText(), "") << "the digit landed in the hidden dialer field";

  // The picker closed: the focus is on the chip that opened it, and the
  // next key reaches it.
  EXPECT_TRUE(waitUntil([&] { return chipFocused(); }, 3000))
      << "the focus went to " << focusedName();
  ASSERT_TRUE(input->press("space"));
  EXPECT_TRUE(waitUntil([&] { return pickerOpen(); }, 5000))
      << "Space after the picker closed did not reach the chip; the focus is on " << focusedName();
  input->press("Escape");
  EXPECT_TRUE(waitUntil([&] { return !pickerOpen(); }, 5000));
}

TEST_F(DeskFocus, ADropDownReportsItsFocusAndKeepsItAfterAChoice) {
  ASSERT_TRUE(deskReady()) << accessibleTree(program->app);
  ASSERT_TRUE(input->press("super+5"));
  std::optional<AccessibleNode> combo;
  ASSERT_TRUE(waitUntil(
      [&] {
        program->app.focused();
        return (combo = program->app.find("Colchón de audio", "combo box", false)).has_value();
      },
      10000))
      << accessibleTree(program->app);
  // Tab on to the drop-down: assistive technology hears when it is there.
  bool reached = false;
  for (int i = 0; i < 40 && !reached; ++i) {
    input->press("Tab");
    reached = waitUntil([&] { return combo->focused(); }, 400, 40);
  }
  ASSERT_TRUE(reached) << "the drop-down never reported FOCUSED; the focus is on " << focusedName();
  // Space opens its list, Down and Enter take the next value: the focus stays.
  ASSERT_TRUE(input->press("space"));
  ASSERT_TRUE(waitUntil([&] { return !combo->focused(); }, 3000)) << "the list did not open";
  input->press("Down");
  input->press("Return");
  EXPECT_TRUE(waitUntil([&] { return combo->focused(); }, 5000))
      << "after a choice the focus went to " << focusedName();
}

}  // namespace
