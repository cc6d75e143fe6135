#include "velkira/src/ui/widgets/velkira_toast.h"

#include "platform/core/debug.h"
#include "velkira/src/ui/widgets/velkira_layer_host.h"

void VelkiraToast::show(Gtk::Widget& context, const std::string& message, ToastType type) {
  VelkiraLayerHost* host = VelkiraLayerHost::of(context);
  if (!host) {
    platform::debugPrint("VelkiraToast: no layer host for \"" + message + "\"");
    return;
  }
  host->toasts().show(message, type);
}
