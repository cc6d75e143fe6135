#pragma once
// The keyboard and mouse as an operator's: real key and button events made
// by the X server itself (XTEST), which reach the window that has the focus
// or is under the pointer, exactly as a key press or a click does (events
// sent with XSendEvent are marked as sent and are not what a keyboard
// produces). A window manager (openbox) runs on the test's display,
// so that the program's window is focused as on a desktop.
//
//   DesktopWindowManager::shared();   // first: before the accessibility session and the program
//   XInput keys;
//   ASSERT_TRUE(keys.focusWindowOf(program.process->pid()));
//   keys.press("Return");
//   keys.press("super+shift+h");
//   keys.click(*program.app.waitFor("Líneas"));
#include <sys/types.h>

#include <memory>
#include <string>

#include "tests/support/e2e/accessibility_session.h"
#include "tests/support/peer_process.h"

using Display = struct _XDisplay;

namespace testing_support {

// A desktop of the test's own: an X server (Xvfb) on a display no other test
// uses, with a window manager (openbox) on it, for the rest of the test
// process and never longer. DISPLAY points at it from then on, so the
// accessibility session and the program started after it live there. The
// widget tests that share the test run's display see no window manager.
class DesktopWindowManager {
 public:
  static DesktopWindowManager& shared();
  ~DesktopWindowManager();
  bool running() const { return ready_; }
  const std::string& display() const { return display_; }
  std::string log() const;

 private:
  DesktopWindowManager();
  TempDir dir_;
  std::unique_ptr<PeerProcess> server_;
  std::unique_ptr<PeerProcess> process_;
  std::string display_;
  bool ready_ = false;
};

class XInput {
 public:
  XInput();  // on $DISPLAY
  ~XInput();
  XInput(const XInput&) = delete;
  XInput& operator=(const XInput&) = delete;

  explicit operator bool() const { return display_ != nullptr; }
  // Asks the window manager to activate the top-level window of process pid
  // (its _NET_WM_PID) and waits until it holds the keyboard focus.
  bool focusWindowOf(pid_t pid, int timeoutMs = 10000);
  // Presses and releases one key with its modifiers, in xdotool's spelling:
  // "Return", "KP_Enter", "space", "Escape", "super+1", "super+shift+h",
  // "ctrl+h". The modifiers go down first and come up last. False for a name
  // the keymap does not know.
  bool press(const std::string& combo);
  // Moves the pointer to the middle of the node's box on screen and clicks
  // the first button there. False when the node has no box.
  bool click(const AccessibleNode& node);

 private:
  Display* display_ = nullptr;
};

}  // namespace testing_support
