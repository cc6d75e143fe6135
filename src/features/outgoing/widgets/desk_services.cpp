#include "src/features/outgoing/widgets/desk_services.h"

#include "src/features/call/presentation/toast_sink.h"
#include "src/features/outgoing/widgets/desk_icons.h"
#include "src/features/outgoing/presentation/line_picker.h"
#include "src/features/outgoing/widgets/line_picker_content.h"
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

class WindowToastSink : public ToastSink {
 public:
  WindowToastSink(Gtk::Widget& context, VelkiraAliveToken alive)
      : context_(&context), alive_(std::move(alive)), log_(createLogToastSink()) {}
  void show(const std::string& message, ToastType type) override {
    log_->show(message, type);
    if (!alive_.expired()) VelkiraToast::show(*context_, message, frameType(type));
  }

 private:
  Gtk::Widget* context_;
  VelkiraAliveToken alive_;
  std::shared_ptr<ToastSink> log_;
};

}  // namespace

void installDeskServices(platform::state::Container& container, Gtk::Widget& context,
                         VelkiraAliveToken alive) {
  if (!container.contains(toastSinkProvider)) {
    container.overrideWith(toastSinkProvider, [&context, alive](platform::state::Ref&) {
      return std::shared_ptr<ToastSink>(std::make_shared<WindowToastSink>(context, alive));
    });
  }
  if (!container.contains(linePickerProvider)) {
    platform::state::Container* c = &container;
    container.overrideWith(linePickerProvider, [c, &context, alive](platform::state::Ref&) {
      return LinePicker([c, &context, alive](std::optional<std::string> proposed)
                            -> platform::Task<std::optional<std::string>> {
        if (alive.expired()) {
          return platform::Task<std::optional<std::string>>::ready(std::nullopt);
        }
        return VelkiraModal::showDialog<std::string>(
            context, "Llamar con", DeskIcons::call,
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
