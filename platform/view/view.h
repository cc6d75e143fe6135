#pragma once
// The view: the widget in the main window that runs the application library.
//
// Once realised it opens the project's application library, looks up its
// entry (tavrin_app_entry) and calls it on the UI thread with itself as the
// host: entry arguments, messenger, asset folder. The root widget the
// application hands back becomes the view's child.
//
// "first-frame" (signal_first_frame) is emitted once, when the application's
// root has produced the first frame. A hidden window never draws, and the
// program keeps its window hidden until this signal, so while the window is
// not mapped the frame in which the root is placed in the view counts as the
// first frame: the window shown in answer to it draws that root at once and
// is never seen empty. When the window is already mapped, the signal waits
// for the first drawn frame with the root in place.
//
// If the library cannot be opened, has no entry, or the application reports
// that it could not start, "startup-failed" (signal_startup_failed) carries
// the reason; nothing is drawn for it.
#include <gdkmm/rgba.h>
#include <gtkmm/eventbox.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/channel/binary_messenger.h"
#include "platform/channel/plugin_registry.h"
#include "platform/view/app_host.h"
#include "platform/view/project.h"

namespace platform {

class View : public Gtk::EventBox, public AppHost, public PluginRegistry {
 public:
  // Makes sure gtkmm can wrap the GTK objects of a program written against
  // GTK's C interface; the constructor calls it too.
  static void initToolkit();

  explicit View(std::shared_ptr<Project> project);
  ~View() override;

  const std::shared_ptr<Project>& project() const { return project_; }
  void setBackgroundColor(const Gdk::RGBA& color);

  sigc::signal<void()>& signal_first_frame() { return firstFrame_; }
  sigc::signal<void(const std::string&)>& signal_startup_failed() { return startupFailed_; }
  // The application asked to end the program (AppHost::requestAppExit); the
  // program's shell ends it, emitted from the main loop.
  sigc::signal<void()>& signal_exit_requested() { return exitRequested_; }

  // The program is asked to end (its window closed, SIGTERM, SIGINT): lets
  // the application do what it must first (AppBinding::handleExitRequest),
  // then calls proceed on the main loop. Requests made while one is running
  // join it; proceed runs once for each.
  void requestExit(std::function<void()> proceed);

  bool engineStarted() const { return engineStarted_; }
  bool firstFrameShown() const { return firstFrameShown_; }
  Gtk::Widget* root() const { return root_; }

  // AppHost
  const std::vector<std::string>& entryArguments() const override;
  std::shared_ptr<BinaryMessenger> messenger() override { return messenger_; }
  std::string assetsPath() const override;
  void setRoot(Gtk::Widget* root) override;
  void reportStartupFailure(const std::string& message) override;
  void requestAppExit() override;

  // PluginRegistry: a registrar valid as long as this view.
  std::shared_ptr<PluginRegistrar> registrarForPlugin(const std::string& pluginName) override;

 protected:
  void on_realize() override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_focus(Gtk::DirectionType direction) override;

 private:
  class Registrar;

  void startEngine();
  void completeFirstFrame();
  void emitStartupFailed(std::string message);

  std::shared_ptr<Project> project_;
  std::shared_ptr<BinaryMessenger> messenger_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::shared_ptr<View*> self_;  // registrars hold it weakly
  Gdk::RGBA background_;
  Gtk::Widget* root_ = nullptr;
  bool engineStarted_ = false;
  bool awaitingDrawnFrame_ = false;
  bool firstFrameShown_ = false;
  bool failureReported_ = false;
  std::optional<Task<void>> exiting_;
  sigc::signal<void()> firstFrame_;
  sigc::signal<void(const std::string&)> startupFailed_;
  sigc::signal<void()> exitRequested_;
};

}  // namespace platform
