#include "src/features/tray/data/native_tray_driver_io.h"

#include <stdexcept>

#include "platform/channel/method_channel.h"
#include "platform/core/debug.h"
#include "platform/tray/tray_pixmap.h"
#include "platform/view/app_binding.h"
#include "platform/view/asset_bundle.h"

namespace tavrin {
namespace {

constexpr const char kRingingSuffix[] = "_ringing";

std::string folderOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string stemOf(const std::string& path) {
  auto slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

NativeTrayDriver::NativeTrayDriver(std::shared_ptr<platform::TrayWindow> window,
                                   std::shared_ptr<platform::BinaryMessenger> messenger,
                                   Options options)
    : window_(std::move(window)), messenger_(std::move(messenger)), options_(std::move(options)) {}

NativeTrayDriver::~NativeTrayDriver() {
  dispose();
}

bool NativeTrayDriver::create() {
  platform::StatusNotifierItem::Options options;
  options.title = "Tavrin Diduzav";
  options.busAddress = options_.busAddress;
  auto item = std::make_unique<platform::StatusNotifierItem>(options);
  if (!item->connected()) {
    platform::debugPrint("[Tavrin Bandeja] No se pudo crear el ícono");
    return false;
  }
  item->onActivate = [this](int, int) { clicks_.add(TrayClick::left); };
  // A middle click has nothing of its own to do: it brings the window too.
  item->onSecondaryActivate = [this](int, int) { clicks_.add(TrayClick::left); };
  item->onMenuItemClicked = [this](const std::string& key) { menu_.add(key); };
  item->onShownChanged = [this](bool shown) { onShownChanged(shown); };
  item_ = std::move(item);
  return true;
}

platform::Task<void> NativeTrayDriver::apply(TrayConfig config) {
  if (disposed_) co_return;
  if (!item_ && !create()) co_return;
  listenWindow();
  if (iconAsset_ != config.iconAsset) {
    const std::string file = options_.assetsRoot + "/" + config.iconAsset;
    if (auto pixmap = platform::loadTrayPixmap(file)) {
      item_->setIcon(stemOf(file), folderOf(file), {std::move(*pixmap)});
      iconAsset_ = config.iconAsset;
    } else {
      // The old image stays; the next apply tries this one again.
      platform::debugPrint("[Tavrin Bandeja] No se pudo cargar la imagen " + config.iconAsset);
    }
  }
  item_->setToolTip(config.tooltip);
  std::vector<platform::TrayMenuEntry> entries;
  for (const auto& i : config.items) {
    entries.push_back({i.separator ? "" : i.id, i.label, i.enabled && !i.separator, i.separator});
  }
  item_->setMenu(std::move(entries));
  // A ringing call asks for the operator's attention (trays mark such icons).
  item_->setStatus(endsWith(stemOf(config.iconAsset), kRingingSuffix)
                       ? platform::TrayItemStatus::needsAttention
                       : platform::TrayItemStatus::active);
}

void NativeTrayDriver::onShownChanged(bool) {
  platform::detach(sendCloseToTray());
}

bool NativeTrayDriver::iconShown() const {
  return item_ && item_->shown();
}

std::string NativeTrayDriver::busName() const {
  return item_ ? item_->busName() : "";
}

platform::Task<bool> NativeTrayDriver::send(std::string method, platform::ChannelValue arguments) {
  if (!messenger_) co_return false;
  platform::MethodChannel channel(messenger_, kWindowChannel);
  auto answer = channel.invokeMethod(method, std::move(arguments));
  const platform::MethodResponse response = co_await answer;
  if (response.isNotImplemented()) co_return false;
  if (response.isError()) {
    throw std::runtime_error(
        "tavrin/window " + method + ": " +
        (response.errorMessage().empty() ? response.errorCode() : response.errorMessage()));
  }
  co_return true;
}

platform::Task<bool> NativeTrayDriver::sendCloseToTray() {
  return send("setCloseToTray", platform::ChannelValue(closeToTray_ && iconShown()));
}

platform::Task<bool> NativeTrayDriver::setCloseToTray(bool enabled) {
  closeToTray_ = enabled;
  return sendCloseToTray();
}

platform::Task<bool> NativeTrayDriver::setMinimizeToTray(bool enabled) {
  std::weak_ptr<int> alive = alive_;
  auto sent = send("setMinimizeToTray", platform::ChannelValue(enabled));
  const bool taken = co_await sent;
  if (!alive.expired()) nativeMinimize_ = taken;
  co_return taken;
}

void NativeTrayDriver::showWindow() {
  platform::detach([](NativeTrayDriver* self, std::weak_ptr<int> alive) -> platform::Task<void> {
    bool shownByShell = false;
    try {
      auto sent = self->send("showWindow", {});
      shownByShell = co_await sent;
    } catch (const std::exception& e) {
      platform::debugPrint(std::string("[Tavrin Bandeja] ") + e.what());
    }
    if (!shownByShell && !alive.expired() && self->window_) self->window_->show();
  }(this, alive_));
}

void NativeTrayDriver::hideWindow() {
  if (window_) window_->hide();
}

void NativeTrayDriver::hideMinimizedWindow() {
  if (window_) window_->restoreAndHide();
}

bool NativeTrayDriver::windowHidden() const {
  return window_ && window_->available() && !window_->visible();
}

void NativeTrayDriver::setWindowCallbacks(std::function<bool()> onCloseRequested,
                                          std::function<void()> onMinimized) {
  onCloseRequested_ = std::move(onCloseRequested);
  onMinimized_ = std::move(onMinimized);
  listenWindow();
}

void NativeTrayDriver::listenWindow() {
  if (windowListened_ || !window_ || disposed_) return;
  // Only what the icon can undo: without it the close and the minimize go on as usual.
  windowListened_ = window_->listen(
      [this] { return closeToTray_ && iconShown() && onCloseRequested_ && onCloseRequested_(); },
      [this] {
        if (!nativeMinimize_ && iconShown() && onMinimized_) onMinimized_();
      });
}

void NativeTrayDriver::dispose() {
  if (disposed_) return;
  disposed_ = true;
  alive_.reset();
  if (window_ && windowListened_) window_->listen({}, {});
  onCloseRequested_ = {};
  onMinimized_ = {};
  item_.reset();
  clicks_.close();
  menu_.close();
}

std::shared_ptr<TrayDriver> createNativeTrayDriver() {
  auto window = platform::TrayWindow::installed();
  if (!window) return nullptr;
  std::shared_ptr<platform::BinaryMessenger> messenger;
  if (auto* binding = platform::AppBinding::instance()) messenger = binding->messenger();
  return std::make_shared<NativeTrayDriver>(
      window, messenger, NativeTrayDriver::Options{"", platform::rootBundle().rootPath()});
}

}  // namespace tavrin
