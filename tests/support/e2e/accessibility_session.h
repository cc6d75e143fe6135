#pragma once
// Driving a real program as an operator with assistive technology would:
// through the accessibility tree (AT-SPI) on a private session bus, so the
// test sees only the programs it started.
//
//   testing_support::AccessibilitySession& a11y = testing_support::AccessibilitySession::shared();
//   testing_support::PeerProcess app({bundle + "/tavrin_connect"}, dir.path(), "app.log",
//                                    a11y.environment());
//   testing_support::AccessibleNode window = a11y.waitForApplication(app.pid());
//   auto button = window.waitFor("Abrir navegación", "push button");
//   ASSERT_TRUE(button && button->activate());
//
// The session is one per test process: a dbus-daemon on a socket in a
// temporary directory and at-spi-bus-launcher on it (which starts the
// accessibility bus and its registry); all of them end when the test process exits. The
// display is the test's own (xvfb-run).
#include <sys/types.h>

#include <atspi/atspi.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/peer_process.h"

namespace testing_support {

// One object of the accessibility tree (holds a reference).
class AccessibleNode {
 public:
  AccessibleNode() = default;
  explicit AccessibleNode(AtspiAccessible* adopted);
  AccessibleNode(const AccessibleNode& other);
  AccessibleNode& operator=(const AccessibleNode& other);
  ~AccessibleNode();

  explicit operator bool() const { return object_ != nullptr; }
  std::string name() const;
  // "push button", "toggle button", "label", "frame", ...
  std::string roleName() const;
  bool showing() const;  // on screen (its window and every ancestor shown)
  bool visible() const;  // shown by the program, maybe scrolled out of view
  bool checked() const;  // a toggle button that is on
  bool sensitive() const;
  // Holds the keyboard focus: the focused widget of the window that has the
  // desktop's input focus, where typed keys go.
  bool focused() const;
  std::vector<AccessibleNode> children() const;

  // The first descendant (depth first) with this name and, when given, this
  // role; showingOnly skips what is not on screen.
  std::optional<AccessibleNode> find(const std::string& name, const std::string& role = "",
                                     bool showingOnly = true) const;
  // The same, on a tree read anew from the program.
  std::optional<AccessibleNode> findFresh(const std::string& name,
                                          const std::string& role = "") const;
  // findFresh, asked again until it is there or timeoutMs pass.
  std::optional<AccessibleNode> waitFor(const std::string& name, const std::string& role = "",
                                        int timeoutMs = 5000) const;
  // What a text field holds ("" for an object without text).
  std::string text() const;
  // Runs the object's first action (a button's "click"); false when it has none.
  bool activate() const;
  // Replaces what an editable text holds, as assistive technology types;
  // false when the object is not editable or refused it.
  bool setText(const std::string& text) const;
  // Scrolls the object into view when a long screen has scrolled it out, as
  // a screen reader does when it moves there.
  void scrollIntoView() const;

  AtspiAccessible* get() const { return object_; }

 private:
  AtspiAccessible* object_ = nullptr;
};

// Works the object of that name and role under app: found on a tree read
// anew (or, scrolled out, among what is not on screen) within timeoutMs,
// brought into view, and its first action run; false when none came.
bool pressNamed(const AccessibleNode& app, const std::string& name,
                const std::string& role = "push button", int timeoutMs = 10000);
// Replaces the text of the field of that name and role under app, once it is
// there within timeoutMs; false when none came or it refused.
bool setTextNamed(const AccessibleNode& app, const std::string& name, const std::string& text,
                  const std::string& role = "text", int timeoutMs = 10000);

class AccessibilitySession {
 public:
  // The process's session, started at the first call.
  static AccessibilitySession& shared();
  ~AccessibilitySession();

  const std::string& busAddress() const { return address_; }
  // The bus's folder of service files: a service named there can be asked
  // for (ListActivatableNames) and the bus starts it on demand. Empty at
  // start; reloadServices() after a change.
  std::string servicesDir() const { return dir_.file("services"); }
  void reloadServices() const;
  // This process's environment for a program to start on the session: the
  // private bus, the accessibility bridge on, the display kept.
  std::vector<std::string> environment() const;
  // The application of process pid, once it has joined the accessibility bus.
  AccessibleNode waitForApplication(pid_t pid, int timeoutMs = 15000) const;

 private:
  AccessibilitySession();
  TempDir dir_;
  std::unique_ptr<PeerProcess> bus_;
  std::unique_ptr<PeerProcess> launcher_;
  std::string address_;
  std::string a11yAddress_;  // the accessibility bus, once the launcher runs
};

}  // namespace testing_support
