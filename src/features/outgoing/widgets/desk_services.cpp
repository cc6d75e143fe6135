#include "src/features/outgoing/widgets/desk_services.h"

#include <algorithm>
#include <vector>

#include "src/features/call/presentation/toast_sink.h"
#include "src/features/outgoing/presentation/line_picker.h"
#include "src/features/outgoing/widgets/desk_icons.h"
#include "src/features/outgoing/widgets/line_picker_content.h"
#include "velkira/src/ui/widgets/velkira_layer_host.h"
#include "velkira/src/ui/widgets/velkira_modal.h"
#include "velkira/src/ui/widgets/velkira_toast.h"

namespace tavrin {
namespace {

::ToastType frameType(ToastType type) {
  switch (type) {
    case ToastType::info:
      return ::ToastType::info;
    case ToastType::success:
      return ::ToastType::success;
    case ToastType::warning:
      return ::ToastType::warning;
    case ToastType::error:
      break;
  }
  return ::ToastType::error;
}

// The call screens built on a container, in the order they were built.
struct DeskContexts {
  struct Entry {
    Gtk::Widget* widget;
    VelkiraAliveToken alive;
  };
  std::vector<Entry> entries;
  bool installed = false;
};

const platform::state::Provider<std::shared_ptr<DeskContexts>> deskContextsProvider{
    "deskContextsProvider", [](platform::state::Ref&) { return std::make_shared<DeskContexts>(); }};

Gtk::Widget* contextOf(DeskContexts& contexts) {
  auto& entries = contexts.entries;
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [](const DeskContexts::Entry& e) { return e.alive.expired(); }),
                entries.end());
  Gtk::Widget* hosted = nullptr;
  // The newest first: of two screens in the window, the one built last is
  // the one the operator has just opened.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (!VelkiraLayerHost::of(*it->widget)) continue;
    if (it->widget->get_mapped()) return it->widget;
    if (!hosted) hosted = it->widget;
  }
  if (hosted) return hosted;
  // No call screen stands in the window now (the operator is in another
  // section and the calls are gone): the window shown.
  if (VelkiraLayerHost* host = VelkiraLayerHost::shown(); host && !entries.empty()) return host;
  return entries.empty() ? nullptr : entries.back().widget;
}

class WindowToastSink : public ToastSink {
 public:
  explicit WindowToastSink(std::shared_ptr<DeskContexts> contexts)
      : contexts_(std::move(contexts)), log_(createLogToastSink()) {}
  void show(const std::string& message, ToastType type) override {
    log_->show(message, type);
    if (Gtk::Widget* context = contextOf(*contexts_)) {
      VelkiraToast::show(*context, message, frameType(type));
    }
  }

 private:
  std::shared_ptr<DeskContexts> contexts_;
  std::shared_ptr<ToastSink> log_;
};

}  // namespace

void installDeskServices(platform::state::Container& container, Gtk::Widget& context,
                         VelkiraAliveToken alive) {
  std::shared_ptr<DeskContexts> contexts = container.read(deskContextsProvider);
  contexts->entries.push_back({&context, std::move(alive)});
  if (contexts->installed) return;
  contexts->installed = true;
  if (!container.contains(toastSinkProvider)) {
    container.overrideWith(toastSinkProvider, [contexts](platform::state::Ref&) {
      return std::shared_ptr<ToastSink>(std::make_shared<WindowToastSink>(contexts));
    });
  }
  if (!container.contains(linePickerProvider)) {
    platform::state::Container* c = &container;
    container.overrideWith(linePickerProvider, [c, contexts](platform::state::Ref&) {
      return LinePicker([c, contexts](std::optional<std::string> proposed)
                            -> platform::Task<std::optional<std::string>> {
        Gtk::Widget* context = contextOf(*contexts);
        if (!context) return platform::Task<std::optional<std::string>>::ready(std::nullopt);
        return VelkiraModal::showDialog<std::string>(
            *context, "Llamar con", DeskIcons::call,
            [c, proposed](const VelkiraModalRoute<std::string>& route) -> Gtk::Widget* {
              return Gtk::make_managed<LinePickerContent>(
                  *c, proposed, [route](std::string id) { route.pop(std::move(id)); });
            },
            {{"Cancelar", std::nullopt, VelkiraButtonStyle::filled}});
      });
    });
  }
}

}  // namespace tavrin
