#pragma once
// A layout check over a realized window's widget tree: what a person finds by
// looking at a screen, found mechanically. Each fault names the widget by its
// path from the window and by its accessible name.
//
//   EXPECT_TRUE(testing_support::layoutIsClean(window.window()));
//
// writePng runs it on every picture it writes, so a picture is never only a
// picture. Where a screen cannot fit a size by its design, the test says so
// with a LayoutAllowance (kind, a part of the widget's path or name, reason)
// instead of loosening the check.
#include <gtest/gtest.h>
#include <gtkmm/widget.h>

#include <string>
#include <vector>

namespace testing_support {

enum class LayoutFaultKind {
  // A label's (or a button's) text allocated narrower or shorter than its
  // minimum size: GTK draws it cut.
  clippedText,
  // A shown widget reaching outside its window or outside the pane, sheet or
  // dialog that holds it.
  outside,
  // Two shown interactive widgets of the same layer covering each other.
  overlap,
  // An interactive widget without an accessible name, or named by a
  // private-use code point (a glyph of the symbol font).
  unnamed,
  // A text that shows one of GTK's English defaults in the Spanish program.
  englishDefault,
};

const char* nameOf(LayoutFaultKind kind);

struct LayoutFault {
  LayoutFaultKind kind;
  std::string path;  // "GtkWindow/VelkiraAppShell/GtkBox[2]/GtkButton"
  std::string name;  // the widget's accessible name ("" when none)
  std::string detail;
};

// Every fault of the shown widgets under root (root's toplevel gives the
// window's bounds); root is usually the window itself.
std::vector<LayoutFault> layoutFaults(Gtk::Widget& root);

// One line per fault.
std::string describe(const std::vector<LayoutFault>& faults);

// Success when layoutFaults(root) finds nothing that an allowance in force
// excuses; otherwise the report.
::testing::AssertionResult layoutIsClean(Gtk::Widget& root);

// While it lives, faults of kind whose widget path or accessible name contains
// part are excused, for the reason given (which the report of other faults
// repeats, so an excuse is always in sight).
class LayoutAllowance {
 public:
  LayoutAllowance(LayoutFaultKind kind, std::string part, std::string reason);
  ~LayoutAllowance();
  LayoutAllowance(const LayoutAllowance&) = delete;
  LayoutAllowance& operator=(const LayoutAllowance&) = delete;

  bool excuses(const LayoutFault& fault) const;
  const std::string& reason() const { return reason_; }

 private:
  LayoutFaultKind kind_;
  std::string part_;
  std::string reason_;
};

}  // namespace testing_support
