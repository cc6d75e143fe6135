#include "platform/view/view.h"

#include <dlfcn.h>
#include <glib.h>
#include <glibmm/main.h>
#include <gtkmm/main.h>

#include "platform/core/debug.h"
#include "platform/view/app_binding.h"

namespace platform {

class View::Registrar final : public PluginRegistrar {
 public:
  explicit Registrar(std::weak_ptr<View*> view) : view_(std::move(view)) {}

  std::shared_ptr<BinaryMessenger> messenger() override {
    auto v = view_.lock();
    return v ? (*v)->messenger_ : nullptr;
  }
  Gtk::Widget* view() override {
    auto v = view_.lock();
    return v ? *v : nullptr;
  }
  void addPlugin(std::unique_ptr<Plugin> plugin) override {
    if (auto v = view_.lock()) (*v)->plugins_.push_back(std::move(plugin));
  }

 private:
  std::weak_ptr<View*> view_;
};

void View::initToolkit() {
  static bool done = false;
  if (done) return;
  done = true;
  Gtk::Main::init_gtkmm_internals();
}

View::View(std::shared_ptr<Project> project)
    : project_(std::move(project)),
      messenger_(BinaryMessenger::create()),
      self_(std::make_shared<View*>(this)),
      background_("#000000") {
  initToolkit();
  set_can_focus(true);
}

View::~View() {
  AppBinding::detach(this);
  self_.reset();
  // Plug-ins close their channels while the messenger still exists.
  plugins_.clear();
}

void View::setBackgroundColor(const Gdk::RGBA& color) {
  background_ = color;
  queue_draw();
}

const std::vector<std::string>& View::entryArguments() const {
  return project_->entryArguments();
}

std::string View::assetsPath() const {
  return project_->assetsPath();
}

bool View::on_focus(Gtk::DirectionType direction) {
  // The view holds the keyboard focus at start (keys reach the window before
  // the application has a control to focus), but it is no stop on Tab's
  // way: a container that can take the focus takes it instead of moving it
  // among the application's controls, and every Tab would end on the view.
  if (!get_can_focus()) return Gtk::EventBox::on_focus(direction);
  set_can_focus(false);
  const bool moved = Gtk::EventBox::on_focus(direction);
  set_can_focus(true);
  return moved;
}

void View::on_realize() {
  Gtk::EventBox::on_realize();
  if (engineStarted_) return;
  // After the realising code (the program still registers its plug-ins and
  // opens its channels) and before the next event.
  Glib::signal_idle().connect_once(sigc::mem_fun(*this, &View::startEngine),
                                   Glib::PRIORITY_HIGH_IDLE);
}

void View::startEngine() {
  if (engineStarted_) return;
  engineStarted_ = true;
  const std::string& path = project_->appLibraryPath();
  // The library stays loaded for the life of the process.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    // dlerror names the file.
    reportStartupFailure(std::string("No se pudo abrir la biblioteca de la aplicación: ") +
                         (why ? why : path + ": motivo desconocido"));
    return;
  }
  dlerror();
  auto entry = reinterpret_cast<TavrinAppEntryFunction>(dlsym(handle, kAppEntrySymbol));
  if (!entry) {
    reportStartupFailure("La biblioteca " + path + " no tiene la entrada " + kAppEntrySymbol);
    return;
  }
  try {
    entry(this);
  } catch (...) {
    reportStartupFailure(describeException(std::current_exception()));
  }
}

void View::setRoot(Gtk::Widget* root) {
  if (root && root == root_) return;
  if (Gtk::Widget* old = get_child()) {
    remove();
    delete old;  // gtkmm keeps a removed managed widget alive; nobody else holds it
  }
  root_ = root;
  if (root_) {
    add(*root_);
    root_->show();
  }
  if (firstFrameShown_) return;
  if (get_mapped()) {
    awaitingDrawnFrame_ = true;
    queue_draw();
  } else {
    Glib::signal_idle().connect_once(sigc::mem_fun(*this, &View::completeFirstFrame));
  }
}

void View::reportStartupFailure(const std::string& message) {
  if (failureReported_) return;
  failureReported_ = true;
  // To the console only: an application that reports its failure has logged it already.
  g_printerr("La aplicación no pudo iniciarse: %s\n", message.c_str());
  // Never from inside the failing code's own stack.
  Glib::signal_idle().connect_once(
      sigc::bind(sigc::mem_fun(*this, &View::emitStartupFailed), message));
}

void View::requestAppExit() {
  // Never from inside the caller's own stack.
  std::weak_ptr<View*> alive = self_;
  Glib::signal_idle().connect_once([alive] {
    if (auto self = alive.lock()) (*self)->exitRequested_.emit();
  });
}

void View::emitStartupFailed(std::string message) {
  startupFailed_.emit(message);
}

bool View::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  cr->set_source_rgba(background_.get_red(), background_.get_green(), background_.get_blue(),
                      background_.get_alpha());
  cr->paint();
  const bool handled = Gtk::EventBox::on_draw(cr);
  if (awaitingDrawnFrame_) {
    awaitingDrawnFrame_ = false;
    Glib::signal_idle().connect_once(sigc::mem_fun(*this, &View::completeFirstFrame));
  }
  return handled;
}

void View::completeFirstFrame() {
  if (firstFrameShown_) return;
  firstFrameShown_ = true;
  firstFrame_.emit();
}

void View::requestExit(std::function<void()> proceed) {
  if (!exiting_) exiting_ = AppBinding::handleExitRequest();
  // Never from inside the request's own stack, even when it is done at once.
  exiting_->onDone([proceed = std::move(proceed)] { Glib::signal_idle().connect_once(proceed); });
}

std::shared_ptr<PluginRegistrar> View::registrarForPlugin(const std::string&) {
  return std::make_shared<Registrar>(self_);
}

}  // namespace platform
