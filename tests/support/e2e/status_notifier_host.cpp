/*
 * Plays the desktop's side of the tray protocol on a private bus connection, so a test can see
 * which items register and work them as a tray would. A thread started by the constructor owns a
 * GLib context and serves the watcher object there; its callbacks record items in the shared
 * State, which the test's thread reads under a mutex or through atomics. Questions to an item
 * travel the other way: property(), menu() and the clicks all go through call(), which blocks on a
 * helper thread while the caller's default context keeps running. The constructor returns once the
 * watcher is set up, and the destructor stops the loop and joins the thread before closing the
 * connection.
 */
#include "tests/support/e2e/status_notifier_host.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace testing_support {

namespace {

constexpr const char kWatcherName[] = "org.kde.StatusNotifierWatcher";
constexpr const char kWatcherPath[] = "/StatusNotifierWatcher";
constexpr const char kItemInterface[] = "org.kde.StatusNotifierItem";
constexpr const char kMenuInterface[] = "com.canonical.dbusmenu";
// Upper bound for one D-Bus request. A wait whose predicate asks an item something can overrun its
// own timeout by about this much, since the deadline is only looked at between predicates.
constexpr int kCallTimeoutMs = 5000;

// GDBus checks incoming calls against this description before the callbacks see them, so
// watcherMethod can unpack a single string without testing the type. A property added here also
// needs a branch in watcherProperty.
constexpr const char kWatcherXml[] =
    "<node>"
    " <interface name='org.kde.StatusNotifierWatcher'>"
    "  <method name='RegisterStatusNotifierItem'><arg name='service' type='s' "
    "direction='in'/></method>"
    "  <method name='RegisterStatusNotifierHost'><arg name='service' type='s' "
    "direction='in'/></method>"
    "  <property name='RegisteredStatusNotifierItems' type='as' access='read'/>"
    "  <property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
    "  <property name='ProtocolVersion' type='i' access='read'/>"
    "  <signal name='StatusNotifierItemRegistered'><arg type='s'/></signal>"
    "  <signal name='StatusNotifierItemUnregistered'><arg type='s'/></signal>"
    "  <signal name='StatusNotifierHostRegistered'/>"
    "  <signal name='StatusNotifierHostUnregistered'/>"
    " </interface>"
    "</node>";

// Bus name and path joined without a separator, the form used in both the item list and the
// signals: ":1.7" and "/StatusNotifierItem" give ":1.7/StatusNotifierItem".
std::string describe(const StatusNotifierItemRef& item) {
  return item.busName + item.objectPath;
}

}  // namespace

// Shared between the serving thread and the test's threads. The mutex guards items and
// registrations, and the two atomics stand alone. The connection and owned are written before the
// constructor's promise is fulfilled and stay unchanged until destruction, so they are read
// without a lock.
struct StatusNotifierHost::State {
  std::mutex mutex;
  std::vector<StatusNotifierItemRef> items;
  // Counts every registration call, repeated ones included, so it can exceed the number of items
  // and does not fall when an item leaves.
  int registrations = 0;
  // How many times the host property was read. A GetAll on the watcher counts too, because GDBus
  // answers it through the same property callback.
  std::atomic<int> hostQuestions{0};
  bool owned = false;
  std::atomic<bool> hostRegistered{true};

  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  GDBusConnection* connection = nullptr;
  guint objectId = 0;
  guint ownerSubscription = 0;
  std::thread thread;

  void emit(const char* signal, const std::string& service) {
    g_dbus_connection_emit_signal(connection, nullptr, kWatcherPath, kWatcherName, signal,
                                  g_variant_new("(s)", service.c_str()), nullptr);
  }

  // The argument may be an object path or a bus name. A path such as "/tray/1" sent by ":1.42"
  // becomes {":1.42", "/tray/1"}; a name such as "org.example.Item" gets the conventional path
  // "/StatusNotifierItem".
  void registerItem(GDBusMethodInvocation* invocation, const std::string& service) {
    StatusNotifierItemRef item;
    if (!service.empty() && service[0] == '/') {
      item = {g_dbus_method_invocation_get_sender(invocation), service};
    } else {
      item = {service, "/StatusNotifierItem"};
    }
    {
      std::lock_guard lock(mutex);
      // An item that registers again is moved to the back instead of being listed twice, so the
      // list is ordered by latest registration.
      items.erase(std::remove(items.begin(), items.end(), item), items.end());
      items.push_back(item);
      ++registrations;
    }
    // The reply and the signal go out after the lock is released, with the item already listed: a
    // listener that reads the property on hearing the signal finds it there.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    emit("StatusNotifierItemRegistered", describe(item));
  }

  // Drops the items registered under exactly this bus name. A path registration is kept under the
  // sender's unique name and a name registration under the name given, so each goes when its own
  // name does. The removed items are collected first so that the signals are emitted without
  // holding the mutex.
  void nameLost(const std::string& name) {
    std::vector<StatusNotifierItemRef> gone;
    {
      std::lock_guard lock(mutex);
      for (auto it = items.begin(); it != items.end();) {
        if (it->busName == name) {
          gone.push_back(*it);
          it = items.erase(it);
        } else {
          ++it;
        }
      }
    }
    for (const auto& item : gone) emit("StatusNotifierItemUnregistered", describe(item));
  }

  // Returns a new floating value that GDBus takes over, or null for an unknown name, which
  // watcherGetProperty turns into a D-Bus error.
  GVariant* watcherProperty(const std::string& name) {
    if (name == "RegisteredStatusNotifierItems") {
      GVariantBuilder builder;
      g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
      std::lock_guard lock(mutex);
      for (const auto& item : items) g_variant_builder_add(&builder, "s", describe(item).c_str());
      return g_variant_builder_end(&builder);
    }
    if (name == "IsStatusNotifierHostRegistered") {
      ++hostQuestions;
      return g_variant_new_boolean(hostRegistered ? TRUE : FALSE);
    }
    if (name == "ProtocolVersion") return g_variant_new_int32(0);
    return nullptr;
  }
};

namespace {

void watcherMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                   GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* state = static_cast<StatusNotifierHost::State*>(data);
  const gchar* service = nullptr;
  // "&s" borrows the text from parameters, so it is valid only during this call; registerItem gets
  // its own copy.
  g_variant_get(parameters, "(&s)", &service);
  if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
    state->registerItem(invocation, service ? service : "");
  } else {
    // A tray host that registers is acknowledged but not recorded: whether a host is present is
    // decided by hostRegistered alone.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

GVariant* watcherGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar* name, GError** error, gpointer data) {
  GVariant* value = static_cast<StatusNotifierHost::State*>(data)->watcherProperty(name);
  if (!value) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "%s", name);
  return value;
}

// Hears about every name on the bus. An empty new owner means the name has gone; a name handed
// from one owner to another keeps its items.
void nameOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                      GVariant* parameters, gpointer data) {
  const gchar *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
  g_variant_get(parameters, "(&s&s&s)", &name, &oldOwner, &newOwner);
  if (newOwner == nullptr || *newOwner == '\0') {
    static_cast<StatusNotifierHost::State*>(data)->nameLost(name);
  }
}

// There is no setter because every property is declared read-only.
const GDBusInterfaceVTable kWatcherVTable = {watcherMethod, watcherGetProperty, nullptr, {}};

// Waits for the future, running the default context meanwhile (when this
// thread may), so a peer served on it can answer.
template <typename T>
T pumpUntilReady(std::future<T>& future) {
  // Null stands for the default context. If another thread owns it, the acquire fails and the loop
  // below merely sleeps, leaving the dispatching to that thread.
  bool acquired = g_main_context_acquire(nullptr);
  while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    // FALSE keeps the iteration from blocking, so the future is checked again after each dispatch;
    // the sleep happens only when nothing was pending.
    if (!acquired || !g_main_context_iteration(nullptr, FALSE)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  if (acquired) g_main_context_release(nullptr);
  return future.get();
}

// A menu label as a tray shows it: "_" marks the access key and "__" is a
// plain underscore.
std::string shownLabel(const std::string& label) {
  // "_Abrir" gives "Abrir", "a__b" gives "a_b" and "___x" gives "_x": each pair is consumed whole
  // before the next character is looked at. A single underscore at the end is dropped.
  std::string out;
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] != '_') {
      out += label[i];
    } else if (i + 1 < label.size() && label[i + 1] == '_') {
      out += '_';
      ++i;
    }
  }
  return out;
}

std::string variantString(GVariant* value) {
  if (!value) return "";
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
    return g_variant_get_string(value, nullptr);
  return "";
}

}  // namespace

StatusNotifierHost::StatusNotifierHost(const std::string& busAddress, bool hostRegistered)
    : state_(std::make_shared<State>()) {
  State* state = state_.get();
  state->hostRegistered = hostRegistered;
  state->context = g_main_context_new();
  state->loop = g_main_loop_new(state->context, FALSE);
  // Carries the outcome of the setup to the constructor: an empty string for success, otherwise
  // the error text. It is shared so that it lives until both sides have finished with it.
  auto ready = std::make_shared<std::promise<std::string>>();
  auto started = ready->get_future();
  state->thread = std::thread([state, busAddress, ready] {
    // Must come before the object is registered and the signal subscribed: GDBus delivers their
    // callbacks to the context that is the thread's default at that moment. It also makes this
    // thread the context's owner, so functions invoked from other threads are queued for it.
    g_main_context_push_thread_default(state->context);
    GError* error = nullptr;
    // Opens a connection of its own instead of the process-wide shared one, so closing it in the
    // destructor leaves other users of the bus alone.
    state->connection = g_dbus_connection_new_for_address_sync(
        busAddress.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!state->connection) {
      ready->set_value(std::string("cannot connect to ") + busAddress + ": " +
                       (error ? error->message : "?"));
      g_clear_error(&error);
      g_main_context_pop_thread_default(state->context);
      return;
    }
    // Losing the test bus must not end the test process.
    g_dbus_connection_set_exit_on_close(state->connection, FALSE);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
    state->objectId =
        g_dbus_connection_register_object(state->connection, kWatcherPath, node->interfaces[0],
                                          &kWatcherVTable, state, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    // No first-argument filter is given, so every name change arrives and nameLost picks out those
    // that matter.
    state->ownerSubscription = g_dbus_connection_signal_subscribe(
        state->connection, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
        "/org/freedesktop/DBus", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, nameOwnerChanged, state,
        nullptr);
    // The object is there before the name: an item that sees the watcher
    // appear can register at once.
    GVariant* reply = g_dbus_connection_call_sync(
        state->connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", kWatcherName, 4u /* do not queue */),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr);
    if (reply) {
      guint32 result = 0;
      g_variant_get(reply, "(u)", &result);
      // If another watcher already holds the name, the request is refused and owned stays false.
      // Construction still succeeds, so a test that depends on being the watcher has to check
      // owned().
      state->owned = result == 1;  // the primary owner
      g_variant_unref(reply);
    }
    // Fulfilled before the loop runs, after the last write to owned. Requests that arrive in
    // between wait in the context and are served once the loop starts.
    ready->set_value("");
    g_main_loop_run(state->loop);
    g_main_context_pop_thread_default(state->context);
  });
  std::string failure = started.get();
  if (!failure.empty()) {
    // The thread has already left its function but is still joinable, and destroying a joinable
    // std::thread would terminate the process.
    state->thread.join();
    throw std::runtime_error(failure);
  }
}

StatusNotifierHost::~StatusNotifierHost() {
  State* state = state_.get();
  // The serving thread owns the context, so this is queued and runs inside its loop, even when
  // asked for before the loop has started. Unregistering there means no watcher callback can be
  // halfway through using the state.
  g_main_context_invoke(
      state->context,
      [](gpointer data) -> gboolean {
        auto* s = static_cast<State*>(data);
        if (s->objectId) g_dbus_connection_unregister_object(s->connection, s->objectId);
        if (s->ownerSubscription)
          g_dbus_connection_signal_unsubscribe(s->connection, s->ownerSubscription);
        g_main_loop_quit(s->loop);
        return G_SOURCE_REMOVE;
      },
      state);
  // The connection and the context are released only after this join, when the loop no longer uses
  // them.
  if (state->thread.joinable()) state->thread.join();
  if (state->connection) {
    // Leaving the bus gives the watcher's name up at once.
    g_dbus_connection_close_sync(state->connection, nullptr, nullptr);
    g_object_unref(state->connection);
  }
  g_main_loop_unref(state->loop);
  g_main_context_unref(state->context);
}

void StatusNotifierHost::setHostRegistered(bool registered) {
  State* state = state_.get();
  // exchange() stores the new value and returns the old one, so repeating the current value emits
  // nothing. The property changes before the signal is sent: an item that reads it again on
  // hearing the signal gets the new answer.
  if (state->hostRegistered.exchange(registered) == registered) return;
  struct Change {
    State* state;
    bool registered;
  };
  // Emitted from the serving thread, so this method may return before the signal has left. The
  // heap-allocated Change outlives the method and is deleted by the notify function after the
  // callback.
  g_main_context_invoke_full(
      state->context, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* c = static_cast<Change*>(data);
        g_dbus_connection_emit_signal(
            c->state->connection, nullptr, kWatcherPath, kWatcherName,
            c->registered ? "StatusNotifierHostRegistered" : "StatusNotifierHostUnregistered",
            nullptr, nullptr);
        // Pushes the signal out to the bus now instead of leaving it in the connection's outgoing
        // queue.
        g_dbus_connection_flush_sync(c->state->connection, nullptr, nullptr);
        return G_SOURCE_REMOVE;
      },
      new Change{state, registered}, [](gpointer data) { delete static_cast<Change*>(data); });
}

bool StatusNotifierHost::owned() const {
  return state_->owned;
}

std::vector<StatusNotifierItemRef> StatusNotifierHost::items() const {
  std::lock_guard lock(state_->mutex);
  return state_->items;
}

int StatusNotifierHost::hostQuestions() const {
  return state_->hostQuestions;
}

int StatusNotifierHost::registrations() const {
  std::lock_guard lock(state_->mutex);
  return state_->registrations;
}

// The predicate is tested once before the clock matters, so a timeout of 0 still gives a real
// answer. Between tests the default context is run, which lets a peer living in this process make
// progress.
bool StatusNotifierHost::waitUntil(const std::function<bool()>& pred, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Acquiring is recursive within a thread, so a predicate that ends up in pumpUntilReady, as
  // waitForToolTip's does, can acquire and run the same context again.
  bool acquired = g_main_context_acquire(nullptr);
  bool held = pred();
  while (!held && std::chrono::steady_clock::now() < deadline) {
    if (!acquired || !g_main_context_iteration(nullptr, FALSE)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    held = pred();
  }
  if (acquired) g_main_context_release(nullptr);
  return held;
}

std::optional<StatusNotifierItemRef> StatusNotifierHost::waitForItem(int timeoutMs) const {
  std::optional<StatusNotifierItemRef> found;
  waitUntil(
      [&] {
        auto now = items();
        // The front is the item whose latest registration is the oldest.
        if (!now.empty()) found = now.front();
        return found.has_value();
      },
      timeoutMs);
  return found;
}

bool StatusNotifierHost::waitForNoItem(int timeoutMs) const {
  return waitUntil([&] { return items().empty(); }, timeoutMs);
}

// Returns a reply the caller must unref, or null on an error, a timeout or a reply that does not
// match replyType. A null replyType accepts any reply.
GVariant* StatusNotifierHost::call(const std::string& busName, const std::string& path,
                                   const std::string& iface, const std::string& method,
                                   GVariant* args, const GVariantType* replyType) const {
  if (!state_->connection) return nullptr;
  // A new GVariant is floating and the D-Bus call would consume it. Sinking it here gives this
  // method a reference of its own, dropped once the call has finished.
  if (args) g_variant_ref_sink(args);
  GDBusConnection* connection = state_->connection;
  // The call blocks on a thread of its own: the answer may need this thread's loop.
  auto future = std::async(std::launch::async, [=]() -> GVariant* {
    return g_dbus_connection_call_sync(connection, busName.c_str(), path.c_str(), iface.c_str(),
                                       method.c_str(), args, replyType, G_DBUS_CALL_FLAGS_NONE,
                                       kCallTimeoutMs, nullptr, nullptr);
  });
  GVariant* reply = pumpUntilReady(future);
  if (args) g_variant_unref(args);
  return reply;
}

// The reply wraps the value in a variant; what is returned is the inner value with its own
// reference, which the caller must unref.
GVariant* StatusNotifierHost::property(const StatusNotifierItemRef& item,
                                       const std::string& name) const {
  GVariant* reply =
      call(item.busName, item.objectPath, "org.freedesktop.DBus.Properties", "Get",
           g_variant_new("(ss)", kItemInterface, name.c_str()), G_VARIANT_TYPE("(v)"));
  if (!reply) return nullptr;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  g_variant_unref(reply);
  return value;
}

std::optional<std::string> StatusNotifierHost::stringProperty(const StatusNotifierItemRef& item,
                                                              const std::string& name) const {
  GVariant* value = property(item, name);
  if (!value) return std::nullopt;
  std::optional<std::string> out;
  // Both types are accepted because "Menu" is an object path while properties such as "Title" are
  // plain strings. A value of another type gives none, the same as a failed read.
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ||
      g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)) {
    out = g_variant_get_string(value, nullptr);
  }
  g_variant_unref(value);
  return out;
}

std::optional<StatusNotifierToolTip> StatusNotifierHost::toolTip(
    const StatusNotifierItemRef& item) const {
  GVariant* value = property(item, "ToolTip");
  if (!value) return std::nullopt;
  std::optional<StatusNotifierToolTip> out;
  // The signature is icon name, list of pixmaps, title and description. It is checked first
  // because g_variant_get requires the format to match the value.
  if (g_variant_is_of_type(value, G_VARIANT_TYPE("(sa(iiay)ss)"))) {
    const gchar *icon = nullptr, *title = nullptr, *description = nullptr;
    // The null skips the pixmaps. The three strings are borrowed from value, so they are copied
    // into the result before the unref below.
    g_variant_get(value, "(&s@a(iiay)&s&s)", &icon, nullptr, &title, &description);
    out = StatusNotifierToolTip{icon, title, description};
  }
  g_variant_unref(value);
  return out;
}

bool StatusNotifierHost::waitForToolTip(const StatusNotifierItemRef& item,
                                        const std::string& expected, int timeoutMs) const {
  return waitUntil(
      [&] {
        auto tip = toolTip(item);
        return tip && tip->title == expected;
      },
      timeoutMs);
}

// True means the item answered without an error; it does not tell what the item did. The
// coordinates are passed on as given.
bool StatusNotifierHost::activate(const StatusNotifierItemRef& item, int x, int y) const {
  GVariant* reply = call(item.busName, item.objectPath, kItemInterface, "Activate",
                         g_variant_new("(ii)", x, y), nullptr);
  if (reply) g_variant_unref(reply);
  return reply != nullptr;
}

bool StatusNotifierHost::secondaryActivate(const StatusNotifierItemRef& item, int x, int y) const {
  GVariant* reply = call(item.busName, item.objectPath, kItemInterface, "SecondaryActivate",
                         g_variant_new("(ii)", x, y), nullptr);
  if (reply) g_variant_unref(reply);
  return reply != nullptr;
}

// Gives the entries of the top level in menu order, hidden and disabled ones included with their
// flags. The list is empty both for an empty menu and when the item has no menu or does not
// answer.
std::vector<DbusMenuEntry> StatusNotifierHost::menu(const StatusNotifierItemRef& item) const {
  std::vector<DbusMenuEntry> entries;
  auto path = stringProperty(item, "Menu");
  if (!path || path->empty()) return entries;
  // As a tray does before it opens the menu; a menu that has nothing to
  // prepare may not answer it.
  if (GVariant* shown = call(item.busName, *path, kMenuInterface, "AboutToShow",
                             g_variant_new("(i)", 0), nullptr)) {
    g_variant_unref(shown);
  }
  const gchar* none[] = {nullptr};
  // Asks for the layout from the root, id 0, with depth -1 for all levels; the empty name list
  // requests every property. Submenus therefore arrive too, but their children are not read.
  GVariant* reply = call(item.busName, *path, kMenuInterface, "GetLayout",
                         g_variant_new("(ii^as)", 0, -1, none), G_VARIANT_TYPE("(u(ia{sv}av))"));
  if (!reply) return entries;
  // Child 0 of the reply is the layout's revision and child 1 is the root node. Within a node the
  // order is id, properties, children, hence index 2 next.
  GVariant* layout = g_variant_get_child_value(reply, 1);
  GVariant* children = g_variant_get_child_value(layout, 2);
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    // Each child is boxed in a variant, so it takes one more step to reach the node. Each of these
    // getters returns a new reference, released at the end of the pass.
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    DbusMenuEntry entry;
    GVariant* props = nullptr;
    g_variant_get(child, "(i@a{sv}@av)", &entry.id, &props, nullptr);
    GVariantDict dict;
    g_variant_dict_init(&dict, props);
    if (GVariant* v = g_variant_dict_lookup_value(&dict, "label", G_VARIANT_TYPE_STRING)) {
      entry.label = shownLabel(variantString(v));
      g_variant_unref(v);
    }
    if (GVariant* v = g_variant_dict_lookup_value(&dict, "type", G_VARIANT_TYPE_STRING)) {
      entry.separator = variantString(v) == "separator";
      g_variant_unref(v);
    }
    // A menu may leave out properties that have their default value, and a failed lookup leaves
    // flag untouched, so a missing "enabled" reads as true. The flag is set again before "visible"
    // so that a disabled entry does not also come out hidden.
    gboolean flag = TRUE;
    if (g_variant_dict_lookup(&dict, "enabled", "b", &flag)) entry.enabled = flag;
    flag = TRUE;
    if (g_variant_dict_lookup(&dict, "visible", "b", &flag)) entry.visible = flag;
    g_variant_dict_clear(&dict);
    g_variant_unref(props);
    g_variant_unref(child);
    g_variant_unref(boxed);
    entries.push_back(entry);
  }
  g_variant_unref(children);
  g_variant_unref(layout);
  g_variant_unref(reply);
  return entries;
}

// Separators appear as "---", so a test can compare the whole menu, order and grouping included,
// with one list.
std::vector<std::string> StatusNotifierHost::menuLabels(const StatusNotifierItemRef& item) const {
  std::vector<std::string> labels;
  for (const auto& entry : menu(item)) labels.push_back(entry.separator ? "---" : entry.label);
  return labels;
}

// Reads the menu afresh so that the id sent belongs to the current layout. The label is compared
// in its shown form, "Abrir" and not "_Abrir", and the first match is used whatever its enabled
// and visible flags say.
bool StatusNotifierHost::clickMenuItem(const StatusNotifierItemRef& item,
                                       const std::string& label) const {
  auto path = stringProperty(item, "Menu");
  if (!path || path->empty()) return false;
  for (const auto& entry : menu(item)) {
    if (entry.separator || entry.label != label) continue;
    GVariant* reply =
        call(item.busName, *path, kMenuInterface, "Event",
             g_variant_new("(isvu)", entry.id, "clicked", g_variant_new_int32(0), 0u), nullptr);
    if (reply) g_variant_unref(reply);
    return reply != nullptr;
  }
  return false;
}

}  // namespace testing_support
