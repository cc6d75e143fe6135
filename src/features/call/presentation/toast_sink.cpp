#include "src/features/call/presentation/toast_sink.h"

#include "platform/core/debug.h"

namespace tavrin {

const char* nameOf(ToastType type) {
  switch (type) {
    case ToastType::info:
      return "info";
    case ToastType::success:
      return "success";
    case ToastType::warning:
      return "warning";
    case ToastType::error:
      return "error";
  }
  return "";
}

namespace {

class LogToastSink : public ToastSink {
 public:
  void show(const std::string& message, ToastType type) override {
    platform::debugPrint(std::string("[Toast ") + nameOf(type) + "] " + message);
  }
};

}  // namespace

std::shared_ptr<ToastSink> createLogToastSink() {
  return std::make_shared<LogToastSink>();
}

}  // namespace tavrin
