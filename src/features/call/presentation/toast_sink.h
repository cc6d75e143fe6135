#pragma once
// Where features send their toasts. The navigation shell installs the sink that
// shows them over its window (overrideWith or replacing the provider's value
// before the first read); until then they only go to the debug log.
#include <memory>
#include <string>

#include "platform/state/container.h"

namespace tavrin {

enum class ToastType { info, success, warning, error };

const char* nameOf(ToastType type);  // "error"

class ToastSink {
 public:
  virtual ~ToastSink() = default;
  // Replaces the toast on screen with this one.
  virtual void show(const std::string& message, ToastType type) = 0;
};

// A sink that writes "[Toast <type>] <message>" to the debug log.
std::shared_ptr<ToastSink> createLogToastSink();

inline const platform::state::Provider<std::shared_ptr<ToastSink>> toastSinkProvider{
    "toastSinkProvider", [](platform::state::Ref&) { return createLogToastSink(); }};

}  // namespace tavrin
