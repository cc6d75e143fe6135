/*
 * Publishes a tray icon and its menu as two D-Bus objects and keeps them registered with the
 * tray's watcher. The constructor exports the objects, asks for a bus name and watches for the
 * watcher; once both are there, tryRegister runs, then askHost, and updateShown reports a change
 * of visibility. Setters store the new values in Impl and then emit a signal, and the tray reads
 * the values back through getProperty or menuMethod. Clicks travel the other way: the D-Bus call
 * is answered first, then later() runs the owner's callback from the main loop, where a weak token
 * stops it if the item is gone.
 */
#include "platform/tray/status_notifier_item.h"

#include <unistd.h>

#include <atomic>
#include <map>

#include "platform/core/debug.h"
#include "platform/tray/tray_bus.h"

namespace platform {

namespace {

constexpr const char kItemPath[] = "/StatusNotifierItem";
constexpr const char kMenuPath[] = "/MenuBar";
constexpr const char kItemInterface[] = "org.kde.StatusNotifierItem";
constexpr const char kMenuInterface[] = "com.canonical.dbusmenu";
// The root is not stored in entries, so entryOf(0) finds nothing. Code that accepts the root has
// to test for this id separately, and nextId starts at 1 to stay clear of it.
constexpr int kRootId = 0;

// GDBus checks incoming calls against this description before methodCall sees them, so the
// g_variant_get format strings below can rely on the argument types. Change a signature here and
// the matching format string must change too, as must the variant built for the answer.
constexpr const char kIntrospection[] =
    "<node>"
    " <interface name='org.kde.StatusNotifierItem'>"
    "  <property name='Category' type='s' access='read'/>"
    "  <property name='Id' type='s' access='read'/>"
    "  <property name='Title' type='s' access='read'/>"
    "  <property name='Status' type='s' access='read'/>"
    "  <property name='WindowId' type='i' access='read'/>"
    "  <property name='IconThemePath' type='s' access='read'/>"
    "  <property name='IconName' type='s' access='read'/>"
    "  <property name='IconPixmap' type='a(iiay)' access='read'/>"
    "  <property name='OverlayIconName' type='s' access='read'/>"
    "  <property name='OverlayIconPixmap' type='a(iiay)' access='read'/>"
    "  <property name='AttentionIconName' type='s' access='read'/>"
    "  <property name='AttentionIconPixmap' type='a(iiay)' access='read'/>"
    "  <property name='AttentionMovieName' type='s' access='read'/>"
    "  <property name='ToolTip' type='(sa(iiay)ss)' access='read'/>"
    "  <property name='ItemIsMenu' type='b' access='read'/>"
    "  <property name='Menu' type='o' access='read'/>"
    "  <method name='ContextMenu'><arg name='x' type='i' direction='in'/>"
    "   <arg name='y' type='i' direction='in'/></method>"
    "  <method name='Activate'><arg name='x' type='i' direction='in'/>"
    "   <arg name='y' type='i' direction='in'/></method>"
    "  <method name='SecondaryActivate'><arg name='x' type='i' direction='in'/>"
    "   <arg name='y' type='i' direction='in'/></method>"
    "  <method name='Scroll'><arg name='delta' type='i' direction='in'/>"
    "   <arg name='orientation' type='s' direction='in'/></method>"
    "  <signal name='NewTitle'/>"
    "  <signal name='NewIcon'/>"
    "  <signal name='NewAttentionIcon'/>"
    "  <signal name='NewOverlayIcon'/>"
    "  <signal name='NewToolTip'/>"
    "  <signal name='NewStatus'><arg name='status' type='s'/></signal>"
    "  <signal name='NewIconThemePath'><arg name='icon_theme_path' type='s'/></signal>"
    " </interface>"
    " <interface name='com.canonical.dbusmenu'>"
    "  <property name='Version' type='u' access='read'/>"
    "  <property name='TextDirection' type='s' access='read'/>"
    "  <property name='Status' type='s' access='read'/>"
    "  <property name='IconThemePath' type='as' access='read'/>"
    "  <method name='GetLayout'>"
    "   <arg name='parentId' type='i' direction='in'/>"
    "   <arg name='recursionDepth' type='i' direction='in'/>"
    "   <arg name='propertyNames' type='as' direction='in'/>"
    "   <arg name='revision' type='u' direction='out'/>"
    "   <arg name='layout' type='(ia{sv}av)' direction='out'/></method>"
    "  <method name='GetGroupProperties'>"
    "   <arg name='ids' type='ai' direction='in'/>"
    "   <arg name='propertyNames' type='as' direction='in'/>"
    "   <arg name='properties' type='a(ia{sv})' direction='out'/></method>"
    "  <method name='GetProperty'>"
    "   <arg name='id' type='i' direction='in'/>"
    "   <arg name='name' type='s' direction='in'/>"
    "   <arg name='value' type='v' direction='out'/></method>"
    "  <method name='Event'>"
    "   <arg name='id' type='i' direction='in'/>"
    "   <arg name='eventId' type='s' direction='in'/>"
    "   <arg name='data' type='v' direction='in'/>"
    "   <arg name='timestamp' type='u' direction='in'/></method>"
    "  <method name='EventGroup'>"
    "   <arg name='events' type='a(isvu)' direction='in'/>"
    "   <arg name='idErrors' type='ai' direction='out'/></method>"
    "  <method name='AboutToShow'>"
    "   <arg name='id' type='i' direction='in'/>"
    "   <arg name='needUpdate' type='b' direction='out'/></method>"
    "  <method name='AboutToShowGroup'>"
    "   <arg name='ids' type='ai' direction='in'/>"
    "   <arg name='updatesNeeded' type='ai' direction='out'/>"
    "   <arg name='idErrors' type='ai' direction='out'/></method>"
    "  <signal name='ItemsPropertiesUpdated'>"
    "   <arg name='updatedProps' type='a(ia{sv})'/>"
    "   <arg name='removedProps' type='a(ias)'/></signal>"
    "  <signal name='LayoutUpdated'>"
    "   <arg name='revision' type='u'/><arg name='parent' type='i'/></signal>"
    "  <signal name='ItemActivationRequested'>"
    "   <arg name='id' type='i'/><arg name='timestamp' type='u'/></signal>"
    " </interface>"
    "</node>";

// Raised before use, so the first item in the process gets 1. Together with the process id it
// keeps the bus names of several items apart.
std::atomic<int> itemCounter{0};

// dbusmenu reads "_" as the mark of an access key: a label shows its own as "__".
std::string menuLabel(const std::string& label) {
  // "call_log" becomes "call__log". Going byte by byte does not harm UTF-8, since no byte of a
  // multi-byte character equals '_'.
  std::string out;
  for (char c : label) {
    if (c == '_') out += '_';
    out += c;
  }
  return out;
}

// Returns a floating reference, which the g_variant_new call or the D-Bus reply it is handed to
// takes over. The builder is given its type up front, so an empty list still yields a valid empty
// a(iiay).
GVariant* pixmapsVariant(const std::vector<TrayPixmap>& pixmaps) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  for (const auto& p : pixmaps) {
    // The bytes are copied into the variant with an element size of 1, so the pixmaps may be
    // replaced while a reply is still on its way.
    GVariant* bytes =
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, p.argb.data(), p.argb.size(), 1);
    g_variant_builder_add(&builder, "(ii@ay)", p.width, p.height, bytes);
  }
  return g_variant_builder_end(&builder);
}

// Active is also the answer for a value outside the enum, because it is returned after the switch.
const char* statusText(TrayItemStatus status) {
  switch (status) {
    case TrayItemStatus::passive:
      return "Passive";
    case TrayItemStatus::needsAttention:
      return "NeedsAttention";
    case TrayItemStatus::active:
      break;
  }
  return "Active";
}

// A null or empty list of names asks for every property, as dbusmenu defines it; GetProperty
// relies on this by passing null. "&s" borrows the string from the variant, so there is nothing to
// free.
bool wanted(GVariant* names, const char* name) {
  if (!names || g_variant_n_children(names) == 0) return true;
  for (gsize i = 0; i < g_variant_n_children(names); ++i) {
    const gchar* n = nullptr;
    g_variant_get_child(names, i, "&s", &n);
    if (g_strcmp0(n, name) == 0) return true;
  }
  return false;
}

}  // namespace

// The D-Bus callbacks receive a raw pointer to this struct, so the destructor has to take down the
// subscriptions and objects before it is freed. Asynchronous answers can arrive even later and
// check alive first.
struct StatusNotifierItem::Impl {
  struct Entry {
    int32_t id = 0;
    TrayMenuEntry entry;
  };

  // Not owned. later() hands it to the queued job, which reads it only after the alive check.
  StatusNotifierItem* owner = nullptr;
  Options options;
  // Null when no bus could be reached. The name and watcher callbacks then do not exist, the flags
  // below stay false, and the emit helpers drop their signals.
  GDBusConnection* connection = nullptr;
  // Cancels the registration and host queries still pending at destruction. Their callbacks run
  // all the same, with an error, and free their own Call.
  GCancellable* cancellable = nullptr;
  GDBusNodeInfo* node = nullptr;
  std::string busName;
  guint itemObject = 0;
  guint menuObject = 0;
  guint nameOwner = 0;
  guint watcherWatch = 0;
  // Index 0 is for a host that registers, 1 for one that unregisters; zero means not subscribed.
  guint hostSignals[2] = {0, 0};
  // A weak token for what runs later on the main loop.
  std::shared_ptr<int> alive = std::make_shared<int>(0);

  // These four flags each have their own source: the name callbacks, the watcher watch, the reply
  // to the registration, and the answer about the host. Code that changes one calls updateShown
  // itself or starts a call whose answer does.
  bool nameOwned = false;
  bool watcherPresent = false;
  bool registered = false;
  bool hostPresent = false;
  // The value last queued for onShownChanged. It starts false, so an item that does not make it
  // onto a tray reports nothing.
  bool lastShown = false;
  // Each registration attempt gets a number; an answer to an older one is stale.
  unsigned attempt = 0;

  std::string iconName;
  std::string themePath;
  std::vector<TrayPixmap> pixmaps;
  std::string toolTipTitle;
  std::string toolTipDescription;
  TrayItemStatus status = TrayItemStatus::active;

  std::vector<Entry> entries;
  // Goes up with each setMenu and is sent both in LayoutUpdated and in the GetLayout reply, so the
  // tray can tell whether its layout is current.
  uint32_t revision = 1;
  int32_t nextId = 1;

  // Being registered is not enough: a watcher may hold the item while no tray is running to draw
  // it, and then this is false.
  bool shown() const { return nameOwned && watcherPresent && registered && hostPresent; }

  // Without a connection or the name the signal is dropped, but the new value stays in Impl and is
  // returned when the tray reads the property. Takes over args in either case.
  void emitItem(const char* signal, GVariant* args = nullptr) {
    if (!connection || !nameOwned) {
      // args arrives with a floating reference. Sinking it makes it an owned one, so that the
      // unref really frees it; the emit call below consumes it by itself.
      if (args) g_variant_unref(g_variant_ref_sink(args));
      return;
    }
    g_dbus_connection_emit_signal(connection, nullptr, kItemPath, kItemInterface, signal, args,
                                  nullptr);
  }

  // Same contract as emitItem, except that args is required: the drop path sinks it without a null
  // check.
  void emitMenu(const char* signal, GVariant* args) {
    if (!connection || !nameOwned) {
      g_variant_unref(g_variant_ref_sink(args));
      return;
    }
    g_dbus_connection_emit_signal(connection, nullptr, kMenuPath, kMenuInterface, signal, args,
                                  nullptr);
  }

  // Runs fn on the main loop, unless the item is gone by then.
  void later(std::function<void(StatusNotifierItem&)> fn) {
    struct Job {
      std::weak_ptr<int> alive;
      StatusNotifierItem* owner;
      std::function<void(StatusNotifierItem&)> fn;
    };
    // The job holds a weak token, not a shared one, so a queued job does not count as the item
    // being alive. The destroy notify frees it whether it ran or its source was removed first.
    auto* job = new Job{alive, owner, std::move(fn)};
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* j = static_cast<Job*>(data);
          if (!j->alive.expired()) j->fn(*j->owner);
          return G_SOURCE_REMOVE;
        },
        job, [](gpointer data) { delete static_cast<Job*>(data); });
  }

  // Queues a report only when the combined result changes, so a flag that flips while another is
  // still false is silent. The value is captured: going true and then false before the loop turns
  // gives two calls, true then false, in that order.
  void updateShown() {
    bool now = shown();
    if (now == lastShown) return;
    lastShown = now;
    later([now](StatusNotifierItem& item) {
      if (item.onShownChanged) item.onShownChanged(now);
    });
  }

  // --- registration -------------------------------------------------------

  void tryRegister() {
    // Called both when the name is acquired and when the watcher appears, in whichever order they
    // come. The first of the two calls returns here and the second one registers.
    if (!nameOwned || !watcherPresent) return;
    unsigned mine = ++attempt;
    // The answer may arrive after the Impl is gone, so impl is a plain pointer that must not be
    // touched before alive has been checked.
    struct Call {
      std::weak_ptr<int> alive;
      Impl* impl;
      unsigned attempt;
    };
    g_dbus_connection_call(
        connection, kStatusNotifierWatcherName, kStatusNotifierWatcherPath,
        kStatusNotifierWatcherName, "RegisterStatusNotifierItem",
        g_variant_new("(s)", busName.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* call = static_cast<Call*>(data);
          GError* error = nullptr;
          GVariant* reply =
              g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
          // The order of the tests matters, since call->impl dangles once alive has expired.
          // Suppose attempt 1 is in flight when the watcher vanishes: the counter moves to 2, and
          // the late answer carrying 1 changes nothing.
          if (!call->alive.expired() && call->attempt == call->impl->attempt) {
            call->impl->registered = reply != nullptr;
            if (!reply) {
              debugPrint(
                  std::string("[Tavrin Bandeja] El área de notificación rechazó el ícono: ") +
                  (error ? error->message : "?"));
              // A refusal settles the matter, so it is reported now. After a success the host is
              // still unknown, and askHost does the reporting once it has an answer.
              call->impl->updateShown();
            } else {
              call->impl->askHost();
            }
          }
          // Cleanup sits outside the check above, because stale and cancelled answers also own a
          // reply or an error and their Call.
          if (reply) g_variant_unref(reply);
          g_clear_error(&error);
          delete call;
        },
        new Call{alive, this, mine});
  }

  // Whether a tray shows what the watcher holds. A watcher that does not say
  // is taken at its word that it shows it.
  void askHost() {
    // Carries the current attempt without raising it, so the query belongs to the registration it
    // follows. A new registration, or a watcher that vanishes, makes its answer stale.
    struct Call {
      std::weak_ptr<int> alive;
      Impl* impl;
      unsigned attempt;
    };
    g_dbus_connection_call(
        connection, kStatusNotifierWatcherName, kStatusNotifierWatcherPath,
        "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", kStatusNotifierWatcherName, "IsStatusNotifierHostRegistered"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* call = static_cast<Call*>(data);
          GVariant* reply =
              g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
          if (!call->alive.expired() && call->attempt == call->impl->attempt) {
            // Stays true when the call fails or the value is not a boolean; only an explicit false
            // hides the item.
            bool present = true;
            if (reply) {
              GVariant* value = nullptr;
              g_variant_get(reply, "(v)", &value);
              if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) {
                present = g_variant_get_boolean(value);
              }
              if (value) g_variant_unref(value);
            }
            call->impl->hostPresent = present;
            call->impl->updateShown();
          }
          if (reply) g_variant_unref(reply);
          delete call;
        },
        new Call{alive, this, attempt});
  }

  // A watcher that has just started knows nothing of this item, so whatever an earlier one
  // answered is discarded before registering again.
  void watcherAppeared() {
    watcherPresent = true;
    registered = false;
    hostPresent = false;
    tryRegister();
  }

  // GDBus also calls this at the start if no watcher is running; lastShown is still false then, so
  // nothing is reported.
  void watcherVanished() {
    watcherPresent = false;
    registered = false;
    hostPresent = false;
    // Makes answers still in flight stale. Without this, a late success could set registered while
    // there is no watcher.
    ++attempt;
    updateShown();
  }

  // --- properties ---------------------------------------------------------

  GVariant* itemProperty(const std::string& name) {
    // Each branch returns a new floating variant whose type must match the one declared in
    // kIntrospection. An unknown name gives null, which getProperty turns into a D-Bus error.
    if (name == "Category") return g_variant_new_string(options.category.c_str());
    if (name == "Id") return g_variant_new_string(options.id.c_str());
    if (name == "Title") return g_variant_new_string(options.title.c_str());
    if (name == "Status") return g_variant_new_string(statusText(status));
    if (name == "WindowId") return g_variant_new_int32(0);
    if (name == "IconThemePath") return g_variant_new_string(themePath.c_str());
    if (name == "IconName") return g_variant_new_string(iconName.c_str());
    // The attention icon is the normal one, here and in AttentionIconName, so setIcon has to
    // announce both.
    if (name == "IconPixmap" || name == "AttentionIconPixmap") return pixmapsVariant(pixmaps);
    if (name == "AttentionIconName") return g_variant_new_string(iconName.c_str());
    if (name == "OverlayIconName" || name == "AttentionMovieName") return g_variant_new_string("");
    if (name == "OverlayIconPixmap") return pixmapsVariant({});
    if (name == "ToolTip") {
      // The first two fields are the tooltip's own icon, left empty; the title and the text
      // follow.
      return g_variant_new("(s@a(iiay)ss)", "", pixmapsVariant({}), toolTipTitle.c_str(),
                           toolTipDescription.c_str());
    }
    // A click on the icon is ours (it shows the window); the menu comes on a right click.
    if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (name == "Menu") return g_variant_new_object_path(kMenuPath);
    return nullptr;
  }

  GVariant* menuProperty(const std::string& name) {
    if (name == "Version") return g_variant_new_uint32(3);
    if (name == "TextDirection") return g_variant_new_string("ltr");
    if (name == "Status") return g_variant_new_string("normal");
    // A length of zero makes the null pointer valid and gives an empty string array.
    if (name == "IconThemePath") return g_variant_new_strv(nullptr, 0);
    return nullptr;
  }

  // --- menu ---------------------------------------------------------------

  const Entry* entryOf(int32_t id) const {
    // Null means either an unknown id or the root. The pointer reaches into entries, so it does
    // not outlive the next setMenu.
    for (const auto& e : entries) {
      if (e.id == id) return &e;
    }
    return nullptr;
  }

  // A null entry stands for the root, whose only property says that it has children to show.
  GVariant* entryProperties(const Entry* e, GVariant* names) {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
    if (!e) {
      if (wanted(names, "children-display")) {
        g_variant_builder_add(&b, "{sv}", "children-display", g_variant_new_string("submenu"));
      }
      return g_variant_builder_end(&b);
    }
    // A separator carries a type and no label; an ordinary entry carries a label and no type,
    // since the standard type is dbusmenu's default.
    if (e->entry.separator) {
      if (wanted(names, "type")) {
        g_variant_builder_add(&b, "{sv}", "type", g_variant_new_string("separator"));
      }
    } else if (wanted(names, "label")) {
      g_variant_builder_add(&b, "{sv}", "label",
                            g_variant_new_string(menuLabel(e->entry.label).c_str()));
    }
    if (wanted(names, "enabled")) {
      g_variant_builder_add(&b, "{sv}", "enabled", g_variant_new_boolean(e->entry.enabled));
    }
    if (wanted(names, "visible")) {
      g_variant_builder_add(&b, "{sv}", "visible", g_variant_new_boolean(TRUE));
    }
    return g_variant_builder_end(&b);
  }

  // The menu has one level, so only the root gets children. Depth 0 gives the root alone, while 1
  // or -1 gives it with its entries: with -1 each child is called with -2, but having an entry it
  // adds no children.
  GVariant* layoutOf(const Entry* e, int depth, GVariant* names) {
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    if (!e && depth != 0) {
      for (const auto& child : entries) {
        g_variant_builder_add(&children, "v", layoutOf(&child, depth - 1, names));
      }
    }
    // Passing the builder for "av" ends it and consumes its contents, so it needs no separate
    // g_variant_builder_end.
    return g_variant_new("(i@a{sv}av)", e ? e->id : kRootId, entryProperties(e, names), &children);
  }

  // Every path must answer the invocation exactly once, since the answer also releases it.
  // parameters is only borrowed, while children taken out with "@" are new references to be
  // released here.
  void menuMethod(const std::string& method, GVariant* parameters,
                  GDBusMethodInvocation* invocation) {
    if (method == "GetLayout") {
      gint32 parent = 0, depth = -1;
      GVariant* names = nullptr;
      g_variant_get(parameters, "(ii@as)", &parent, &depth, &names);
      // A null entry has two meanings here, the root or an unknown id, so the id is tested again
      // before refusing.
      const Entry* e = parent == kRootId ? nullptr : entryOf(parent);
      if (parent != kRootId && !e) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                              "no menu entry %d", parent);
      } else {
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(u@(ia{sv}av))", revision, layoutOf(e, depth, names)));
      }
      g_variant_unref(names);
      return;
    }
    if (method == "GetGroupProperties") {
      GVariant *ids = nullptr, *names = nullptr;
      g_variant_get(parameters, "(@ai@as)", &ids, &names);
      GVariantBuilder b;
      g_variant_builder_init(&b, G_VARIANT_TYPE("a(ia{sv})"));
      auto add = [&](int32_t id) {
        const Entry* e = entryOf(id);
        // Ids that are no longer in the menu are left out of the reply and do not fail the whole
        // call.
        if (e || id == kRootId)
          g_variant_builder_add(&b, "(i@a{sv})", id, entryProperties(e, names));
      };
      // No ids means all entries; the root is not among them and has to be asked for by its id.
      if (g_variant_n_children(ids) == 0) {
        for (const auto& e : entries) add(e.id);
      } else {
        for (gsize i = 0; i < g_variant_n_children(ids); ++i) {
          gint32 id = 0;
          g_variant_get_child(ids, i, "i", &id);
          add(id);
        }
      }
      g_dbus_method_invocation_return_value(
          invocation, g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&b)));
      g_variant_unref(ids);
      g_variant_unref(names);
      return;
    }
    if (method == "GetProperty") {
      gint32 id = 0;
      const gchar* name = nullptr;
      g_variant_get(parameters, "(i&s)", &id, &name);
      const Entry* e = entryOf(id);
      GVariant* props = (e || id == kRootId) ? entryProperties(e, nullptr) : nullptr;
      GVariant* value = nullptr;
      if (props) {
        // entryProperties returns a floating variant. It is sunk so that it can be released after
        // the lookup, which returns a reference of its own.
        g_variant_ref_sink(props);
        value = g_variant_lookup_value(props, name, nullptr);
        g_variant_unref(props);
      }
      // Reached for an unknown id, and also for a property the entry does not have, such as the
      // label of a separator.
      if (!value) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                              "no property %s on %d", name, id);
      } else {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
        g_variant_unref(value);
      }
      return;
    }
    if (method == "Event") {
      gint32 id = 0;
      const gchar* event = nullptr;
      g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
      bool known = id == kRootId || entryOf(id);
      std::string what = event ? event : "";
      if (!known) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                              "no menu entry %d", id);
        return;
      }
      // The tray gets its answer before the click is acted on, so it is not kept waiting by what
      // the owner does with it.
      g_dbus_method_invocation_return_value(invocation, nullptr);
      menuEvent(id, what);
      return;
    }
    if (method == "EventGroup") {
      GVariant* events = g_variant_get_child_value(parameters, 0);
      GVariantBuilder errors;
      g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
      // The event names are copied, because "&s" points into events, which is released before they
      // are used.
      std::vector<std::pair<int32_t, std::string>> accepted;
      for (gsize i = 0; i < g_variant_n_children(events); ++i) {
        gint32 id = 0;
        const gchar* event = nullptr;
        g_variant_get_child(events, i, "(i&svu)", &id, &event, nullptr, nullptr);
        if (id == kRootId || entryOf(id)) {
          accepted.emplace_back(id, event ? event : "");
        } else {
          g_variant_builder_add(&errors, "i", id);
        }
      }
      g_variant_unref(events);
      g_dbus_method_invocation_return_value(invocation,
                                            g_variant_new("(@ai)", g_variant_builder_end(&errors)));
      for (const auto& [id, event] : accepted) menuEvent(id, event);
      return;
    }
    if (method == "AboutToShow") {
      // No update is needed before the menu opens: setMenu has already announced each change
      // through LayoutUpdated.
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
      return;
    }
    if (method == "AboutToShowGroup") {
      // A null builder stands for an empty array, so both lists are empty.
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(aiai)", nullptr, nullptr));
      return;
    }
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "%s", method.c_str());
  }

  // Other events, such as hovering or opening, are ignored. The root passes the callers' id check
  // but has no entry, so it stops at the test below.
  void menuEvent(int32_t id, const std::string& event) {
    if (event != "clicked") return;
    const Entry* e = entryOf(id);
    if (!e || e->entry.separator || !e->entry.enabled) return;
    // The key is copied because setMenu may replace the entries before the job runs.
    std::string key = e->entry.key;
    later([key](StatusNotifierItem& item) {
      if (item.onMenuItemClicked) item.onMenuItemClicked(key);
    });
  }

  void itemMethod(const std::string& method, GVariant* parameters,
                  GDBusMethodInvocation* invocation) {
    gint32 x = 0, y = 0;
    if (method == "Activate" || method == "SecondaryActivate") {
      g_variant_get(parameters, "(ii)", &x, &y);
      g_dbus_method_invocation_return_value(invocation, nullptr);
      bool primary = method == "Activate";
      later([primary, x, y](StatusNotifierItem& item) {
        // The callback is looked up when the job runs, not when the click arrives, so one assigned
        // in between is used.
        auto& fn = primary ? item.onActivate : item.onSecondaryActivate;
        if (fn) fn(x, y);
      });
      return;
    }
    // The tray opens the menu itself (it has it through Menu); scrolling does nothing.
    if (method == "ContextMenu" || method == "Scroll") {
      g_dbus_method_invocation_return_value(invocation, nullptr);
      return;
    }
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "%s", method.c_str());
  }
};

namespace {

using Impl = StatusNotifierItem::Impl;

void methodCall(GDBusConnection*, const gchar*, const gchar*, const gchar* iface,
                const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                gpointer data) {
  // Both objects share this handler and the same Impl; the interface name alone decides which one
  // is meant.
  auto* impl = static_cast<Impl*>(data);
  if (g_strcmp0(iface, kMenuInterface) == 0) {
    impl->menuMethod(method, parameters, invocation);
  } else {
    impl->itemMethod(method, parameters, invocation);
  }
}

GVariant* getProperty(GDBusConnection*, const gchar*, const gchar*, const gchar* iface,
                      const gchar* name, GError** error, gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  GVariant* value =
      g_strcmp0(iface, kMenuInterface) == 0 ? impl->menuProperty(name) : impl->itemProperty(name);
  // GDBus requires an error to be set whenever the getter returns null.
  if (!value) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "%s", name);
  return value;
}

// There is no setter, as every property is declared read-only.
const GDBusInterfaceVTable kVTable = {methodCall, getProperty, nullptr, {}};

}  // namespace

StatusNotifierItem::StatusNotifierItem(Options options) : impl_(std::make_unique<Impl>()) {
  Impl* impl = impl_.get();
  impl->owner = this;
  impl->options = std::move(options);
  impl->cancellable = g_cancellable_new();
  // A connection of its own: giving it up takes the icon off at once.
  impl->connection = connectTrayBus(impl->options.busAddress);
  // The item remains usable without a bus: setters keep their values, and connected() and shown()
  // return false.
  if (!impl->connection) return;

  impl->node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  // Both objects are exported before the name is requested, so a tray that reacts to the
  // registration finds them in place.
  impl->itemObject = g_dbus_connection_register_object(
      impl->connection, kItemPath, g_dbus_node_info_lookup_interface(impl->node, kItemInterface),
      &kVTable, impl, nullptr, nullptr);
  impl->menuObject = g_dbus_connection_register_object(
      impl->connection, kMenuPath, g_dbus_node_info_lookup_interface(impl->node, kMenuInterface),
      &kVTable, impl, nullptr, nullptr);

  // For process 4321 the first item is called org.kde.StatusNotifierItem-4321-1.
  impl->busName = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" +
                  std::to_string(++itemCounter);
  // With DO_NOT_QUEUE a name already taken leads straight to the lost callback instead of a wait.
  // The callbacks come from the main loop, so they do not run inside this constructor.
  impl->nameOwner = g_bus_own_name_on_connection(
      impl->connection, impl->busName.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
      [](GDBusConnection*, const gchar*, gpointer data) {
        auto* i = static_cast<Impl*>(data);
        i->nameOwned = true;
        i->tryRegister();
      },
      [](GDBusConnection*, const gchar*, gpointer data) {
        auto* i = static_cast<Impl*>(data);
        i->nameOwned = false;
        i->registered = false;
        i->updateShown();
      },
      impl, nullptr);
  impl->watcherWatch = g_bus_watch_name_on_connection(
      impl->connection, kStatusNotifierWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, gpointer data) {
        static_cast<Impl*>(data)->watcherAppeared();
      },
      [](GDBusConnection*, const gchar*, gpointer data) {
        static_cast<Impl*>(data)->watcherVanished();
      },
      impl, nullptr);
  // A tray that starts or stops behind a watcher that stays.
  for (int k = 0; k < 2; ++k) {
    // Both signals lead to the same question. With several hosts, one that leaves does not mean
    // that none is left, so the watcher is asked again. Before registration there is no need, as a
    // successful registration asks by itself.
    impl->hostSignals[k] = g_dbus_connection_signal_subscribe(
        impl->connection, kStatusNotifierWatcherName, kStatusNotifierWatcherName,
        k == 0 ? "StatusNotifierHostRegistered" : "StatusNotifierHostUnregistered",
        kStatusNotifierWatcherPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
           gpointer data) {
          auto* i = static_cast<Impl*>(data);
          if (i->registered) i->askHost();
        },
        impl, nullptr);
  }
}

StatusNotifierItem::~StatusNotifierItem() {
  Impl* impl = impl_.get();
  // Comes first, so that queued jobs and late answers find the token expired and leave the Impl
  // alone.
  impl->alive.reset();
  g_cancellable_cancel(impl->cancellable);
  if (impl->connection) {
    for (guint id : impl->hostSignals) {
      if (id) g_dbus_connection_signal_unsubscribe(impl->connection, id);
    }
    if (impl->watcherWatch) g_bus_unwatch_name(impl->watcherWatch);
    // Giving the name up takes the icon off the tray at once.
    if (impl->nameOwner) g_bus_unown_name(impl->nameOwner);
    if (impl->itemObject) g_dbus_connection_unregister_object(impl->connection, impl->itemObject);
    if (impl->menuObject) g_dbus_connection_unregister_object(impl->connection, impl->menuObject);
    // Sends what is still queued before the connection closes.
    g_dbus_connection_flush_sync(impl->connection, nullptr, nullptr);
    // Closes asynchronously. The pending operation holds its own reference, so dropping ours right
    // after is fine.
    g_dbus_connection_close(impl->connection, nullptr, nullptr, nullptr);
    g_object_unref(impl->connection);
  }
  if (impl->node) g_dbus_node_info_unref(impl->node);
  // Created before the connection is tried, so it is released even when there was none.
  g_object_unref(impl->cancellable);
}

void StatusNotifierItem::setIcon(const std::string& iconName, const std::string& themePath,
                                 std::vector<TrayPixmap> pixmaps) {
  // Compared before the stored path is overwritten. A new path is announced ahead of NewIcon, so
  // the tray can learn where to look before it loads the icon by name.
  bool pathChanged = themePath != impl_->themePath;
  impl_->iconName = iconName;
  impl_->themePath = themePath;
  impl_->pixmaps = std::move(pixmaps);
  if (pathChanged) impl_->emitItem("NewIconThemePath", g_variant_new("(s)", themePath.c_str()));
  impl_->emitItem("NewIcon");
  impl_->emitItem("NewAttentionIcon");
}

void StatusNotifierItem::setToolTip(const std::string& title, const std::string& description) {
  // Setting the same text again sends nothing, which spares the tray a needless read; setStatus
  // does the same.
  if (title == impl_->toolTipTitle && description == impl_->toolTipDescription) return;
  impl_->toolTipTitle = title;
  impl_->toolTipDescription = description;
  impl_->emitItem("NewToolTip");
}

void StatusNotifierItem::setStatus(TrayItemStatus status) {
  if (status == impl_->status) return;
  impl_->status = status;
  impl_->emitItem("NewStatus", g_variant_new("(s)", statusText(status)));
}

void StatusNotifierItem::setMenu(std::vector<TrayMenuEntry> entries) {
  impl_->entries.clear();
  // Fresh ids on every change: a click the tray sends for the menu it showed
  // before cannot land on another entry.
  for (auto& e : entries) impl_->entries.push_back({impl_->nextId++, std::move(e)});
  // Raised before the signal, so the number sent matches what the next GetLayout returns. Naming
  // the root as parent tells the tray to reload the whole menu.
  ++impl_->revision;
  impl_->emitMenu("LayoutUpdated", g_variant_new("(ui)", impl_->revision, kRootId));
}

bool StatusNotifierItem::connected() const {
  // Tells whether the constructor obtained a connection; it is not updated if the bus goes away
  // later.
  return impl_->connection != nullptr;
}

bool StatusNotifierItem::shown() const {
  // Reads the flags as they are now, so it can be ahead of onShownChanged, which arrives through
  // the main loop.
  return impl_->shown();
}

const std::string& StatusNotifierItem::busName() const {
  // Empty when there was no connection, since the name is made up only after that check.
  return impl_->busName;
}

}  // namespace platform
