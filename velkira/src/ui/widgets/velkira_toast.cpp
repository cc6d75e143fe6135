#include "velkira/src/ui/widgets/velkira_toast.h"

#include "platform/core/debug.h"
#include "velkira/src/ui/widgets/velkira_layer_host.h"

void VelkiraToast::show(Gtk::Widget& context, const std::string& message, ToastType type) {
  // A toast tells the window, not the widget: one shown from a widget that
  // has left the window (a screen that closed while it saved) goes to the
  // window shown.
  VelkiraLayerHost* host = VelkiraLayerHost::of(context);
  if (!host) host = VelkiraLayerHost::shown();
  if (!host) {
    platform::debugPrint("VelkiraToast: no layer host for \"" + message + "\"");
    return;
  }
  host->toasts().show(message, type);
}
