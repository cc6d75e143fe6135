/*
 * Shows and closes desktop notifications over D-Bus, mapping the caller's ids to the numbers the
 * service hands out. initialize has to succeed first; until then show, close and capabilities
 * throw. show records the service's number in serviceIds_, and close or the service's closed
 * signal removes it. A close can come while a show still awaits its reply, so pendingShows_ and
 * closeWhenShown_ carry the request across that wait. These coroutines hold a shared_ptr to the
 * client, which keeps it alive while they are suspended.
 */
#include "velkira/src/notifications/drivers/desktop/velkira_desktop_notification_client.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace {

using VariantPtr = std::shared_ptr<GVariant>;

// Takes over the caller's reference without adding one; the deleter releases it.
VariantPtr adopt(GVariant* v) {
  return VariantPtr(v, [](GVariant* p) {
    if (p) g_variant_unref(p);
  });
}

// Consumes the error: the exception copies the message before g_clear_error frees it.
std::runtime_error busError(GError* error) {
  std::runtime_error e(error ? error->message : "D-Bus error");
  g_clear_error(&error);
  return e;
}

// The resulting connection carries a reference that the receiver must release.
platform::Task<GDBusConnection*> connect(const std::string& address) {
  platform::Completer<GDBusConnection*> done;
  // The first flag makes this side the client in authentication; the second performs the bus's
  // Hello exchange, without which the bus would not accept other messages.
  auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  g_dbus_connection_new_for_address(
      address.c_str(), flags, nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        // Takes back the heap copy made for this callback, so it is freed on success and on
        // failure.
        std::unique_ptr<platform::Completer<GDBusConnection*>> done(
            static_cast<platform::Completer<GDBusConnection*>*>(data));
        GError* error = nullptr;
        GDBusConnection* connection = g_dbus_connection_new_for_address_finish(result, &error);
        if (connection) {
          done->complete(connection);
        } else {
          done->completeError(busError(error));
        }
      },
      new platform::Completer<GDBusConnection*>(done));
  return done.task();
}

// One method call on the notification service; completes with its reply.
platform::Task<VariantPtr> callService(GDBusConnection* connection, const char* method,
                                       GVariant* parameters, const char* replyType) {
  platform::Completer<VariantPtr> done;
  // The call consumes a floating parameters value, so callers pass g_variant_new directly. A reply
  // of another type than replyType becomes an error, which is why callers can unpack with a fixed
  // format. The -1 keeps GLib's default timeout.
  g_dbus_connection_call(
      connection, VelkiraDesktopNotificationClient::kBusName,
      VelkiraDesktopNotificationClient::kObjectPath, VelkiraDesktopNotificationClient::kInterface,
      method, parameters, G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<platform::Completer<VariantPtr>> done(
            static_cast<platform::Completer<VariantPtr>*>(data));
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (reply) {
          done->complete(adopt(reply));
        } else {
          done->completeError(busError(error));
        }
      },
      new platform::Completer<VariantPtr>(done));
  return done.task();
}

std::string validUtf8(const std::string& text) {
  gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
  std::string out = valid;
  g_free(valid);
  return out;
}

std::logic_error notConnected() {
  return std::logic_error("the notification client is not initialized");
}

}  // namespace

std::shared_ptr<VelkiraDesktopNotificationClient> VelkiraDesktopNotificationClient::shared() {
  static const auto client = create();
  return client;
}

// shared_from_this in the coroutines needs an owning shared_ptr, so clients are created through
// here.
std::shared_ptr<VelkiraDesktopNotificationClient> VelkiraDesktopNotificationClient::create() {
  return std::shared_ptr<VelkiraDesktopNotificationClient>(new VelkiraDesktopNotificationClient());
}

VelkiraDesktopNotificationClient::~VelkiraDesktopNotificationClient() {
  if (!connection_) return;
  // The subscription carries a raw pointer to this client, so it has to end before the client
  // does.
  if (closedSubscription_) g_dbus_connection_signal_unsubscribe(connection_, closedSubscription_);
  g_dbus_connection_close(connection_, nullptr, nullptr, nullptr);
  g_object_unref(connection_);
}

platform::Task<void> VelkiraDesktopNotificationClient::initialize(std::string address,
                                                                  std::string defaultActionLabel) {
  auto self = shared_from_this();
  // A repeated call changes nothing; its address and label are ignored. The check is made again
  // after the await, because two calls can both get past this one.
  if (connection_) co_return;
  if (address.empty()) throw std::runtime_error("no session bus address");
  GDBusConnection* connection = co_await connect(address);
  if (connection_) {  // another initialize got there first
    g_object_unref(connection);
    co_return;
  }
  connection_ = connection;
  // The process keeps running when the bus goes away; calls then fail.
  g_dbus_connection_set_exit_on_close(connection_, FALSE);
  defaultActionLabel_ = std::move(defaultActionLabel);
  closedSubscription_ = g_dbus_connection_signal_subscribe(
      connection_, nullptr, kInterface, "NotificationClosed", kObjectPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, &VelkiraDesktopNotificationClient::closedSignal, this, nullptr);
}

void VelkiraDesktopNotificationClient::closedSignal(GDBusConnection*, const gchar*, const gchar*,
                                                    const gchar*, const gchar*,
                                                    GVariant* parameters, gpointer self) {
  // g_variant_get requires a matching type, so a signal of another shape is dropped first.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) return;
  guint32 id = 0, reason = 0;
  g_variant_get(parameters, "(uu)", &id, &reason);
  static_cast<VelkiraDesktopNotificationClient*>(self)->onClosed(id);
}

// The map is keyed by the caller's id, so this searches by value. A number that is not recorded,
// or that close has already removed, matches nothing.
void VelkiraDesktopNotificationClient::onClosed(std::uint32_t serviceId) {
  std::erase_if(serviceIds_, [serviceId](const auto& entry) { return entry.second == serviceId; });
}

platform::Task<std::vector<std::string>> VelkiraDesktopNotificationClient::capabilities() {
  auto self = shared_from_this();
  if (!connection_) throw notConnected();
  VariantPtr reply = co_await callService(connection_, "GetCapabilities", nullptr, "(as)");
  std::vector<std::string> list;
  GVariantIter* iter = nullptr;
  g_variant_get(reply.get(), "(as)", &iter);
  // "&s" lends each string from the reply, so it is copied into the list and not freed; the
  // iterator is freed.
  const gchar* capability = nullptr;
  while (g_variant_iter_next(iter, "&s", &capability)) list.emplace_back(capability);
  g_variant_iter_free(iter);
  co_return list;
}

platform::Task<void> VelkiraDesktopNotificationClient::show(std::int64_t id, std::string title,
                                                            std::string body) {
  auto self = shared_from_this();
  if (!connection_) throw notConnected();
  // On its way from here until the service names it: a close meanwhile
  // waits for that name.
  ++pendingShows_[id];
  std::optional<std::uint32_t> serviceId;
  // The error is held back so that the bookkeeping below also runs after a failure; a count left
  // behind would make later closes of this id look like closes during a show.
  std::exception_ptr error;
  try {
    serviceId = co_await notify(id, std::move(title), std::move(body));
  } catch (...) {
    error = std::current_exception();
  }
  if (--pendingShows_[id] == 0) pendingShows_.erase(id);
  // Only the last show under way acts on the mark. With two shows of id 7 and a close between
  // them, the first reply takes the count from 2 to 1 and leaves the mark; the second takes it to
  // 0, removes the mark and closes.
  const bool closeNow = !pendingShows_.count(id) && closeWhenShown_.erase(id) > 0;
  if (error) std::rethrow_exception(error);
  // Must come before close, which looks the number up here.
  serviceIds_[id] = *serviceId;
  // Closed while the service was still answering: it goes now.
  if (closeNow) co_await close(id);
}

platform::Task<std::uint32_t> VelkiraDesktopNotificationClient::notify(std::int64_t id,
                                                                       std::string title,
                                                                       std::string body) {
  // D-Bus strings must be UTF-8; network text may not be.
  title = validUtf8(title);
  body = validUtf8(body);
  // An empty bodyMarkup_ means not known yet. A successful answer is kept for later shows, even if
  // it lists nothing; after a failure the next show asks again.
  if (!bodyMarkup_) {
    try {
      const auto caps = co_await capabilities();
      bodyMarkup_ = false;
      for (const auto& c : caps) {
        if (c == "body-markup") bodyMarkup_ = true;
      }
    } catch (...) {
      // Not known this time: escape, which is what most services want.
    }
  }
  // In a body read as markup, a "<" from plain text would start a tag. The title is sent
  // unescaped.
  if (bodyMarkup_.value_or(true)) {
    gchar* escaped = g_markup_escape_text(body.c_str(), -1);
    body = escaped;
    g_free(escaped);
  }
  // 0 asks for a new notification, while a recorded number replaces that one in place. Looked up
  // after the capabilities await, so a close during it is taken into account.
  const std::uint32_t replaces = serviceIdFor(id).value_or(0);
  const std::string appName = applicationName();

  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  // Actions go as pairs of key and label; "default" is the key for activating the notification
  // itself.
  g_variant_builder_add(&actions, "s", "default");
  g_variant_builder_add(&actions, "s", defaultActionLabel_.c_str());
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // g_variant_new consumes both builders, so neither is cleared here. The -1 leaves the expiry
  // time to the service.
  GVariant* parameters = g_variant_new("(susssasa{sv}i)", appName.c_str(), replaces, "",
                                       title.c_str(), body.c_str(), &actions, &hints, -1);
  VariantPtr reply = co_await callService(connection_, "Notify", parameters, "(u)");
  guint32 serviceId = 0;
  g_variant_get(reply.get(), "(u)", &serviceId);
  co_return serviceId;
}

platform::Task<void> VelkiraDesktopNotificationClient::close(std::int64_t id) {
  auto self = shared_from_this();
  if (!connection_) throw notConnected();
  // Does not return here: the show under way may be replacing a notification already on screen,
  // which is closed now, while the mark closes the new one later.
  if (pendingShows_.count(id)) closeWhenShown_.insert(id);
  auto it = serviceIds_.find(id);
  if (it == serviceIds_.end()) co_return;
  const std::uint32_t serviceId = it->second;
  // Removed before the await, so a second close meanwhile finds nothing to send. The number is
  // copied first because erasing invalidates the iterator.
  serviceIds_.erase(it);
  co_await callService(connection_, "CloseNotification", g_variant_new("(u)", serviceId), "()");
}

std::optional<std::uint32_t> VelkiraDesktopNotificationClient::serviceIdFor(std::int64_t id) const {
  auto it = serviceIds_.find(id);
  if (it == serviceIds_.end()) return std::nullopt;
  return it->second;
}

std::string VelkiraDesktopNotificationClient::applicationName() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  // If the link cannot be read, GLib's program name stands in, or an empty name when none is set.
  if (error || exe.empty()) return g_get_prgname() ? g_get_prgname() : "";
  // stem drops the last extension: "app.bin" gives "app".
  return exe.stem().string();
}
