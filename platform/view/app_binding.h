#pragma once
// The application library's side of the view: initialised first thing by the
// entry, it gives the application the entry arguments, the messenger and the
// asset bundle, and takes the root widget or the news that start-up failed.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/view/app_host.h"

namespace platform {

class AppBinding {
 public:
  // The view attaches itself before it calls the entry and detaches when it
  // goes; tests attach a host of their own. nullptr detaches.
  static void attach(AppHost* host);
  static void detach(AppHost* host);  // only if host is the attached one

  // Step one of the entry: captures the toolkit's errors, points the root
  // asset bundle at the host's asset folder and returns the binding. Throws
  // std::logic_error when no host is attached.
  static AppBinding& ensureInitialized();
  // The binding once initialised and while its host is attached, else nullptr.
  static AppBinding* instance();

  const std::vector<std::string>& entryArguments() const;
  std::shared_ptr<BinaryMessenger> messenger() const;

  // root: a managed widget, or nullptr for an empty root. Returns false when
  // no host is attached to take it; the caller (on the toolkit's side) then
  // still owns it. The binding itself never touches a widget.
  [[nodiscard]] bool runApp(Gtk::Widget* root);
  void reportStartupFailure(const std::string& message);
  // Asks the host to end the program (AppHost::requestAppExit); nothing
  // without a host.
  void requestAppExit();

  // What the application does before the program ends, whichever way it ends
  // (the window closed, SIGTERM, SIGINT, the application's own quit): the
  // view asks through handleExitRequest and ends the program once the task is
  // done. The request is never refused; the handler can only delay it, and
  // bounds that delay itself. Set once by the application; empty clears it.
  static void setExitRequestHandler(std::function<Task<void>()> handler);
  // Runs the handler; done at once when none is set. Never fails: an error of
  // the handler is reported as an unhandled error and the exit goes on.
  static Task<void> handleExitRequest();

 private:
  AppBinding() = default;
  AppHost* host_ = nullptr;
  bool initialized_ = false;
};

}  // namespace platform
