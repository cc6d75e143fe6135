#include "platform/tray/tray_host_watch.h"

#include <gio/gio.h>

#include "platform/tray/tray_bus.h"

namespace platform {

namespace {

constexpr const char kHostProperty[] = "IsStatusNotifierHostRegistered";

}  // namespace

struct TrayHostWatch::Impl {
  TrayHostWatch* owner = nullptr;
  GDBusConnection* connection = nullptr;
  GCancellable* cancellable = nullptr;
  guint nameWatch = 0;
  guint signals[3] = {0, 0, 0};
  bool watcherThere = false;
  bool present = false;
  // Answers to an older question (the watcher went and came back) are dropped.
  unsigned question = 0;
  std::shared_ptr<int> alive = std::make_shared<int>(0);

  void set(bool next) {
    if (next == present) return;
    present = next;
    if (owner->onChanged) owner->onChanged(present);
  }

  void ask() {
    struct Call {
      std::weak_ptr<int> alive;
      Impl* impl;
      unsigned question;
    };
    g_dbus_connection_call(
        connection, kStatusNotifierWatcherName, kStatusNotifierWatcherPath,
        "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", kStatusNotifierWatcherName, kHostProperty), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, -1, cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* call = static_cast<Call*>(data);
          GVariant* reply =
              g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
          bool registered = false;
          if (reply) {
            GVariant* value = nullptr;
            g_variant_get(reply, "(v)", &value);
            if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) {
              registered = g_variant_get_boolean(value);
            }
            if (value) g_variant_unref(value);
            g_variant_unref(reply);
          }
          if (!call->alive.expired() && call->question == call->impl->question &&
              call->impl->watcherThere) {
            call->impl->set(registered);
          }
          delete call;
        },
        new Call{alive, this, ++question});
  }
};

TrayHostWatch::TrayHostWatch(std::string busAddress) : impl_(std::make_unique<Impl>()) {
  Impl* impl = impl_.get();
  impl->owner = this;
  impl->cancellable = g_cancellable_new();
  impl->connection = connectTrayBus(busAddress);
  if (!impl->connection) return;
  impl->nameWatch = g_bus_watch_name_on_connection(
      impl->connection, kStatusNotifierWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, gpointer data) {
        auto* i = static_cast<Impl*>(data);
        i->watcherThere = true;
        i->ask();
      },
      [](GDBusConnection*, const gchar*, gpointer data) {
        auto* i = static_cast<Impl*>(data);
        i->watcherThere = false;
        ++i->question;
        i->set(false);
      },
      impl, nullptr);
  // A panel that starts or stops behind a watcher that stays.
  auto again = [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                  GVariant*, gpointer data) {
    auto* i = static_cast<Impl*>(data);
    if (i->watcherThere) i->ask();
  };
  const char* names[2] = {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"};
  for (int k = 0; k < 2; ++k) {
    impl->signals[k] = g_dbus_connection_signal_subscribe(
        impl->connection, kStatusNotifierWatcherName, kStatusNotifierWatcherName, names[k],
        kStatusNotifierWatcherPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, again, impl, nullptr);
  }
  impl->signals[2] = g_dbus_connection_signal_subscribe(
      impl->connection, kStatusNotifierWatcherName, "org.freedesktop.DBus.Properties",
      "PropertiesChanged", kStatusNotifierWatcherPath, kStatusNotifierWatcherName,
      G_DBUS_SIGNAL_FLAGS_NONE, again, impl, nullptr);
}

TrayHostWatch::~TrayHostWatch() {
  Impl* impl = impl_.get();
  impl->alive.reset();
  g_cancellable_cancel(impl->cancellable);
  if (impl->connection) {
    for (guint id : impl->signals) {
      if (id) g_dbus_connection_signal_unsubscribe(impl->connection, id);
    }
    if (impl->nameWatch) g_bus_unwatch_name(impl->nameWatch);
    g_object_unref(impl->connection);
  }
  g_object_unref(impl->cancellable);
}

bool TrayHostWatch::present() const {
  return impl_->present;
}

}  // namespace platform
