#include "tests/support/ui/ui_window.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "platform/async/main_context.h"
#include "tests/support/run_loop.h"
#include "velkira/src/config/velkira_config.h"
#include "velkira/src/storage/velkira_storage.h"
#include "velkira/src/ui/layout/velkira_device_profile_manager.h"

namespace testing_support {

void forceDeviceProfile(std::optional<VelkiraDeviceProfile> profile) {
  auto& manager = VelkiraDeviceProfileManager::shared();
  if (!profile) {
    manager.resetForTesting();
    manager.registerBaseDefaults(VelkiraConfig::defaults().deviceProfiles);
    return;
  }
  // Through the keys the manager reads at start-up, as a stored choice would.
  awaitTask(VelkiraStorage::set<std::string>(VelkiraDeviceProfileManager::kModeKey, "manual"));
  awaitTask(
      VelkiraStorage::set<std::string>(VelkiraDeviceProfileManager::kManualKey, nameOf(*profile)));
  awaitTask(manager.loadFromStorage());
  awaitTask(VelkiraStorage::remove(VelkiraDeviceProfileManager::kModeKey));
  awaitTask(VelkiraStorage::remove(VelkiraDeviceProfileManager::kManualKey));
}

UiWindow::UiWindow(int width, int height, std::optional<VelkiraDeviceProfile> profile)
    : width_(width), height_(height) {
  if (profile) {
    forceDeviceProfile(profile);
    manualProfile_ = true;
  }
  window_.set_default_size(width, height);
  window_.set_title("Tavrin Diduzav");
}

UiWindow::~UiWindow() {
  window_.hide();
  if (window_.get_child()) window_.remove();
  if (manualProfile_) forceDeviceProfile(std::nullopt);
  platform::drainMicrotasks();
}

void UiWindow::show(Gtk::Widget& child) {
  if (window_.get_child()) window_.remove();
  window_.add(child);
  // Parts a widget shows only on demand carry no_show_all and stay hidden.
  child.show_all();
  window_.show();
  waitForSize();
}

void UiWindow::resize(int width, int height) {
  width_ = width;
  height_ = height;
  window_.resize(width, height);
  waitForSize();
}

void UiWindow::waitForSize() {
  bool sized = runUntil([this] {
    int w = 0, h = 0;
    window_.get_size(w, h);
    return w == width_ && h == height_ && window_.get_child() &&
           window_.get_allocated_width() == width_ && window_.get_allocated_height() == height_;
  });
  settle();
  if (!sized && window_.get_child()) {
    // GTK grows a window to its content's minimum: the content does not fit
    // the size the operator's screen gives, and reaches outside the window.
    GtkRequisition minimum{};
    gtk_widget_get_preferred_size(GTK_WIDGET(window_.gobj()), &minimum, nullptr);
    ADD_FAILURE() << "the window could not take " << width_ << "x" << height_
                  << ": its content needs at least " << minimum.width << "x" << minimum.height
                  << " and is " << window_.get_allocated_width() << "x"
                  << window_.get_allocated_height();
  }
}

void UiWindow::settle() {
  testing_support::settle(window_);
}

void settle(Gtk::Widget& anyInWindow) {
  GtkWidget* top = gtk_widget_get_toplevel(anyInWindow.gobj());
  // A layout can queue microtasks (a decision deferred out of an allocation)
  // that queue another layout: a few rounds reach the still point.
  for (int i = 0; i < 6; ++i) {
    platform::drainMicrotasks();
    for (int n = 0; n < 200 && gtk_events_pending(); ++n) gtk_main_iteration_do(FALSE);
    if (GTK_IS_WINDOW(top) && gtk_widget_get_mapped(top)) {
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      gtk_container_check_resize(GTK_CONTAINER(top));
      G_GNUC_END_IGNORE_DEPRECATIONS
    }
  }
}

}  // namespace testing_support
