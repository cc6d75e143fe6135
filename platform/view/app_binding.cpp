#include "platform/view/app_binding.h"

#include <stdexcept>

#include "platform/channel/binary_messenger.h"
#include "platform/core/debug.h"
#include "platform/core/toolkit_errors.h"
#include "platform/view/asset_bundle.h"

namespace platform {
namespace {

std::function<Task<void>()>& exitHandler() {
  static std::function<Task<void>()> handler;
  return handler;
}

AppBinding*& bindingSlot() {
  static AppBinding* binding = nullptr;
  return binding;
}

}  // namespace

void AppBinding::attach(AppHost* host) {
  if (!bindingSlot()) bindingSlot() = new AppBinding();  // lives for the process
  bindingSlot()->host_ = host;
  bindingSlot()->initialized_ = false;
}

void AppBinding::detach(AppHost* host) {
  if (bindingSlot() && bindingSlot()->host_ == host) {
    bindingSlot()->host_ = nullptr;
    bindingSlot()->initialized_ = false;
  }
}

AppBinding& AppBinding::ensureInitialized() {
  AppBinding* binding = bindingSlot();
  if (!binding || !binding->host_) {
    throw std::logic_error("No hay ninguna vista que ejecute la aplicación");
  }
  if (!binding->initialized_) {
    installToolkitErrorCapture();
    rootBundle().setRootPath(binding->host_->assetsPath());
    binding->initialized_ = true;
  }
  return *binding;
}

AppBinding* AppBinding::instance() {
  AppBinding* binding = bindingSlot();
  return binding && binding->host_ && binding->initialized_ ? binding : nullptr;
}

// The host may be gone by the time a late step of the entry gets here (the
// window was closed during start-up); then there is nobody left to tell.
const std::vector<std::string>& AppBinding::entryArguments() const {
  static const std::vector<std::string> none;
  return host_ ? host_->entryArguments() : none;
}

std::shared_ptr<BinaryMessenger> AppBinding::messenger() const {
  return host_ ? host_->messenger() : nullptr;
}

bool AppBinding::runApp(Gtk::Widget* root) {
  if (!host_) return false;
  host_->setRoot(root);
  return true;
}

void AppBinding::reportStartupFailure(const std::string& message) {
  if (host_) host_->reportStartupFailure(message);
}

void AppBinding::requestAppExit() {
  if (host_) host_->requestAppExit();
}

void AppBinding::setExitRequestHandler(std::function<Task<void>()> handler) {
  exitHandler() = std::move(handler);
}

Task<void> AppBinding::handleExitRequest() {
  // A copy: the handler may replace itself while the exit runs.
  auto handler = exitHandler();
  if (!handler) co_return;
  try {
    auto prepared = handler();
    co_await prepared;
  } catch (...) {
    if (!isCancellation(std::current_exception())) reportUnhandledError(std::current_exception());
  }
}

}  // namespace platform
