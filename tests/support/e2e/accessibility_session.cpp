/*
 * Starts a private D-Bus session bus with an accessibility bus of its own, then finds, reads and
 * works the widgets of programs started on it through AT-SPI. The session's constructor goes in a
 * fixed order, since later steps need earlier ones: bus daemon, environment, launcher,
 * accessibility address, library, registry. A test starts its program with environment(), gets the
 * root node from waitForApplication() by process id, and searches down from there. A node owns one
 * reference to its object, and state questions and fresh searches first drop what the library has
 * cached. A failed start throws, while a failed question on a node gives an empty, false or null
 * answer.
 */
#include "tests/support/e2e/accessibility_session.h"

#include <gio/gio.h>
#include <glib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

// POSIX leaves this declaration to the program. It is the live environment, so environment() also
// sees what the constructor changed with setenv.
extern char** environ;

namespace testing_support {

namespace {

// Takes ownership of text: copies it, then frees it. Null, as from a failed call, becomes "", and
// g_free accepts null.
std::string take(gchar* text) {
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

bool hasState(AtspiAccessible* object, AtspiStateType state) {
  if (!object) return false;
  AtspiStateSet* set = atspi_accessible_get_state_set(object);
  bool on = set && atspi_state_set_contains(set, state);
  if (set) g_object_unref(set);
  return on;
}

// Tries the usual install folders first, as they are seldom on PATH; the bare name is the last
// resort.
const char* launcherPath() {
  for (const char* p :
       {"/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"}) {
    if (g_file_test(p, G_FILE_TEST_IS_EXECUTABLE)) return p;
  }
  return "at-spi-bus-launcher";
}

}  // namespace

// Takes over the caller's reference without adding one. A borrowed pointer needs g_object_ref
// first, or the destructor drops a reference it does not own.
AccessibleNode::AccessibleNode(AtspiAccessible* adopted) : object_(adopted) {}

namespace {

// The program's tree changes under the test and it sends no events unless
// someone listens for them: what a question reads is asked anew. (Turning the
// application's cache off instead makes the library call the program from
// inside its own message handling, which deadlocks.)
void forget(AtspiAccessible* object) {
  // The library clears the object's cached descendants too, so one call at the root of a search
  // covers the whole subtree.
  if (object) atspi_accessible_clear_cache(object);
}

}  // namespace

AccessibleNode::AccessibleNode(const AccessibleNode& other)
    : object_(other.object_ ? ATSPI_ACCESSIBLE(g_object_ref(other.object_)) : nullptr) {}

AccessibleNode& AccessibleNode::operator=(const AccessibleNode& other) {
  // On self-assignment the unref could free the object before it is referenced again. Two nodes on
  // the same object are no problem, since both hold their own reference.
  if (this != &other) {
    if (object_) g_object_unref(object_);
    object_ = other.object_ ? ATSPI_ACCESSIBLE(g_object_ref(other.object_)) : nullptr;
  }
  return *this;
}

AccessibleNode::~AccessibleNode() {
  if (object_) g_object_unref(object_);
}

// Unlike the state questions, this does not call forget(), so the answer may come from the
// library's cache.
std::string AccessibleNode::name() const {
  return object_ ? take(atspi_accessible_get_name(object_, nullptr)) : "";
}

std::string AccessibleNode::roleName() const {
  return object_ ? take(atspi_accessible_get_role_name(object_, nullptr)) : "";
}

bool AccessibleNode::showing() const {
  forget(object_);
  return hasState(object_, ATSPI_STATE_SHOWING);
}
bool AccessibleNode::visible() const {
  forget(object_);
  return hasState(object_, ATSPI_STATE_VISIBLE);
}
bool AccessibleNode::checked() const {
  forget(object_);
  return hasState(object_, ATSPI_STATE_CHECKED);
}
bool AccessibleNode::sensitive() const {
  forget(object_);
  return hasState(object_, ATSPI_STATE_SENSITIVE);
}
bool AccessibleNode::focused() const {
  forget(object_);
  return hasState(object_, ATSPI_STATE_FOCUSED);
}

std::vector<AccessibleNode> AccessibleNode::children() const {
  std::vector<AccessibleNode> out;
  if (!object_) return out;
  gint n = atspi_accessible_get_child_count(object_, nullptr);
  // A failed count is -1 and runs no round. A child that has gone since the count comes back null
  // and is left out, so the result can be shorter than n.
  for (gint i = 0; i < n; ++i) {
    if (AtspiAccessible* child = atspi_accessible_get_child_at_index(object_, i, nullptr)) {
      out.emplace_back(child);
    }
  }
  return out;
}

namespace {

// Where an object is drawn in its window; none for an object without a place.
std::optional<AtspiRect> extentsOf(AtspiAccessible* object) {
  AtspiComponent* component = atspi_accessible_get_component_iface(object);
  if (!component) return std::nullopt;
  // Window coordinates let a cell be compared with its table wherever the window stands on the
  // screen.
  AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_WINDOW, nullptr);
  g_object_unref(component);
  if (!rect) return std::nullopt;
  const AtspiRect out = *rect;
  g_free(rect);
  return out;
}

// Edges that only touch do not overlap. With a table at y 100 and height 200, a row at y 300 is
// outside (300 < 300 fails), while one at y 290 is partly in view and counts.
bool overlaps(const AtspiRect& a, const AtspiRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

std::optional<AccessibleNode> AccessibleNode::find(const std::string& name, const std::string& role,
                                                   bool showingOnly) const {
  if (!object_) return std::nullopt;
  // A list's cells (a table's children, row by row) are read only where they
  // are drawn, as a screen reader reads them: a directory of tens of
  // thousands would otherwise be asked for every cell, one call each. The
  // toolkit marks every cell of a list as showing, scrolled out or not; a
  // cell out of view has no place in the window.
  std::optional<AtspiRect> tableArea;
  // The interface only tells whether this is a table, so its reference is dropped at once. A table
  // without a place has no cell in view and ends the search here, even with showingOnly false.
  if (AtspiTable* table = atspi_accessible_get_table_iface(object_)) {
    g_object_unref(table);
    tableArea = extentsOf(object_);
    if (!tableArea) return std::nullopt;
  }
  bool seenDrawn = false;
  const gint n = atspi_accessible_get_child_count(object_, nullptr);
  for (gint i = 0; i < n; ++i) {
    AtspiAccessible* adopted = atspi_accessible_get_child_at_index(object_, i, nullptr);
    if (!adopted) continue;
    // The node owns the child's reference from here on, so each continue, break and return below
    // releases it.
    const AccessibleNode child(adopted);
    if (tableArea) {
      const std::optional<AtspiRect> at = extentsOf(child.get());
      const bool drawn = at && overlaps(*at, *tableArea);
      // Relies on the drawn cells being one run of indexes. With three columns and rows 500 to 520
      // in view, cells 0 to 1499 are skipped on their place alone, 1500 to 1562 are examined, and
      // 1563 ends the loop.
      if (!drawn && seenDrawn) break;  // past the rows in view
      if (!drawn) continue;
      seenDrawn = true;
    }
    // A hidden part hides everything in it.
    if (showingOnly && !child.showing()) continue;
    // A child is tested before its own descendants, and the starting object is never tested
    // itself. The name must match in full; an empty role accepts any.
    if (child.name() == name && (role.empty() || child.roleName() == role)) return child;
    if (auto found = child.find(name, role, showingOnly)) return found;
  }
  return std::nullopt;
}

std::optional<AccessibleNode> AccessibleNode::findFresh(const std::string& name,
                                                        const std::string& role) const {
  forget(object_);
  return find(name, role);
}

std::optional<AccessibleNode> AccessibleNode::waitFor(const std::string& name,
                                                      const std::string& role,
                                                      int timeoutMs) const {
  std::optional<AccessibleNode> found;
  // Each try overwrites found, so after a timeout it holds the last miss and the caller gets
  // nullopt.
  waitUntil([&] { return (found = findFresh(name, role)).has_value(); }, timeoutMs, 50);
  return found;
}

std::string AccessibleNode::text() const {
  if (!object_) return "";
  AtspiText* iface = atspi_accessible_get_text_iface(object_);
  if (!iface) return "";
  std::string out;
  // AT-SPI counts characters, not bytes, so n must not be compared with the size of the UTF-8
  // result.
  const gint n = atspi_text_get_character_count(iface, nullptr);
  if (gchar* all = atspi_text_get_text(iface, 0, n, nullptr)) {
    out = all;
    g_free(all);
  }
  g_object_unref(iface);
  return out;
}

bool AccessibleNode::activate() const {
  if (!object_) return false;
  AtspiAction* action = atspi_accessible_get_action_iface(object_);
  if (!action) return false;
  // Only action 0 is run. True means it was invoked; what it changes in the tree may appear later,
  // so wait for the result with waitFor().
  bool done =
      atspi_action_get_n_actions(action, nullptr) > 0 && atspi_action_do_action(action, 0, nullptr);
  g_object_unref(action);
  return done;
}

bool AccessibleNode::setText(const std::string& text) const {
  if (!object_) return false;
  AtspiEditableText* editable = atspi_accessible_get_editable_text_iface(object_);
  if (!editable) return false;
  GError* error = nullptr;
  const gboolean done = atspi_editable_text_set_text_contents(editable, text.c_str(), &error);
  g_clear_error(&error);
  g_object_unref(editable);
  return done;
}

void AccessibleNode::scrollIntoView() const {
  // showing() asks anew, so an object already on screen is not moved.
  if (!object_ || showing()) return;
  if (AtspiComponent* component = atspi_accessible_get_component_iface(object_)) {
    atspi_component_scroll_to(component, ATSPI_SCROLL_ANYWHERE, nullptr);
    g_object_unref(component);
  }
}

bool pressNamed(const AccessibleNode& app, const std::string& name, const std::string& role,
                int timeoutMs) {
  std::optional<AccessibleNode> target;
  waitUntil(
      [&] {
        // An object on screen wins over a hidden one of the same name. The second search runs in
        // the same round, so a hidden match ends the wait at once. Table cells out of view stay
        // unfound in both.
        target = app.findFresh(name, role);
        if (!target) target = app.find(name, role, false);
        return target.has_value();
      },
      timeoutMs, 50);
  if (!target) return false;
  target->scrollIntoView();
  return target->activate();
}

bool setTextNamed(const AccessibleNode& app, const std::string& name, const std::string& text,
                  const std::string& role, int timeoutMs) {
  // Looks only among what is on screen; unlike pressNamed(), it has no second search for a field
  // scrolled out.
  auto field = app.waitFor(name, role, timeoutMs);
  return field && field->setText(text);
}

AccessibilitySession& AccessibilitySession::shared() {
  // Destroyed at the process's exit, which stops the bus and the launcher
  // (the launcher ends the accessibility bus it started).
  static AccessibilitySession session;
  // If the constructor throws, the static stays uninitialised and the next call tries again from
  // the start.
  return session;
}

void AccessibilitySession::reloadServices() const {
  // The first flag makes this side authenticate as the client, the second sends the Hello a
  // message bus expects before other calls. Failure to connect or to get an answer is not
  // reported.
  GDBusConnection* session = g_dbus_connection_new_for_address_sync(
      address_.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  if (!session) return;
  GVariant* reply = g_dbus_connection_call_sync(
      session, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "ReloadConfig", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (reply) g_variant_unref(reply);
  g_object_unref(session);
}

AccessibilitySession::AccessibilitySession() {
  // Must exist before the daemon starts, as the configuration names it. It is the only service
  // folder listed, so services installed on the machine are not started on demand.
  std::filesystem::create_directories(servicesDir());
  const std::string config = dir_.file("session.conf");
  // The unnamed stream closes at the end of this statement, so the file is complete on disk before
  // the daemon reads it.
  std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                           "Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig>\n  <type>session</type>\n  <listen>unix:dir="
                        << dir_.path() << "</listen>\n  <servicedir>" << servicesDir()
                        << "</servicedir>\n  <auth>EXTERNAL</auth>\n"
                           "  <policy context=\"default\">\n    <allow send_destination=\"*\" "
                           "eavesdrop=\"true\"/>\n    <allow eavesdrop=\"true\"/>\n    <allow "
                           "own=\"*\"/>\n  </policy>\n</busconfig>\n";
  // --nofork keeps the daemon in the process that PeerProcess holds; if it forked, stopping that
  // process would leave the bus running.
  bus_ = std::make_unique<PeerProcess>(
      std::vector<std::string>{"dbus-daemon", "--nofork", "--print-address=1",
                               "--config-file=" + config},
      dir_.path(), "session-bus.log");
  if (!waitUntil([&] { return bus_->output().find("unix:") != std::string::npos; }, 5000, 20)) {
    throw std::runtime_error("the private session bus did not start: " + bus_->output());
  }
  // The address is the line the daemon prints (its warnings share the log).
  {
    std::string out = bus_->output();
    std::size_t start = out.find("unix:");
    // From "warning\nunix:path=/tmp/a\n" start is 8 and the cut stops before the last newline.
    // Without a line end, npos - start still exceeds what is left, so substr takes the rest.
    address_ = out.substr(start, out.find_first_of("\r\n", start) - start);
  }

  // This process and what it starts use the private bus from now on.
  setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  // When set, this variable keeps GTK's accessibility bridge from loading, and programs would
  // never appear in the tree.
  unsetenv("NO_AT_BRIDGE");
  setenv("GTK_A11Y", "atk", 1);

  // a11yAddress_ is still empty here, so the launcher gets no accessibility address, not even an
  // inherited one.
  std::vector<std::string> env = environment();
  launcher_ = std::make_unique<PeerProcess>(
      std::vector<std::string>{launcherPath(), "--launch-immediately"}, dir_.path(),
      "at-spi-bus-launcher.log", env);
  // The launcher owns org.a11y.Bus once the accessibility bus runs.
  GDBusConnection* session = g_dbus_connection_new_for_address_sync(
      address_.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  if (!session) throw std::runtime_error("no connection to the private session bus");
  bool owned = waitUntil(
      [session] {
        // NameHasOwner only asks and never starts the service, so true means the launcher itself
        // has taken the name. A failed call counts as not yet.
        GVariant* reply = g_dbus_connection_call_sync(
            session, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "NameHasOwner", g_variant_new("(s)", "org.a11y.Bus"), G_VARIANT_TYPE("(b)"),
            G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
        gboolean has = FALSE;
        if (reply) {
          g_variant_get(reply, "(b)", &has);
          g_variant_unref(reply);
        }
        return has == TRUE;
      },
      10000, 50);
  // The accessibility bus of this session, named outright: otherwise the
  // library and the programs' bridges read it from the display's root window,
  // where any other session on the same X server (another test process) may
  // have left its own, possibly gone, address.
  if (owned) {
    GVariant* reply = g_dbus_connection_call_sync(
        session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
        G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (reply) {
      const gchar* a11y = nullptr;
      // "&s" lends a pointer into reply, so the text is copied before the unref.
      g_variant_get(reply, "(&s)", &a11y);
      if (a11y) a11yAddress_ = a11y;
      g_variant_unref(reply);
    }
  }
  // Released before the checks below, which may throw.
  g_object_unref(session);
  if (!owned) throw std::runtime_error("at-spi-bus-launcher did not start: " + launcher_->output());
  if (a11yAddress_.empty()) {
    throw std::runtime_error("the accessibility bus has no address: " + launcher_->output());
  }
  // Has to be set before atspi_init(), which connects to the bus named here.
  setenv("AT_SPI_BUS_ADDRESS", a11yAddress_.c_str(), 1);
  // 0 is success and 1 means the library was already initialised; both are fine.
  if (int rc = atspi_init(); rc != 0 && rc != 1) {
    throw std::runtime_error("AT-SPI did not start (" + std::to_string(rc) + ") on " + address_ +
                             ": " + launcher_->output());
  }
  // The registry answers once the accessibility bus runs.
  if (!waitUntil(
          [] {
            AtspiAccessible* desktop = atspi_get_desktop(0);
            // A desktop object alone does not prove that the registry answers, so its child count
            // and role are asked too. A count of 0 passes, since no program has joined yet.
            bool up = desktop && atspi_accessible_get_child_count(desktop, nullptr) >= 0 &&
                      atspi_accessible_get_role(desktop, nullptr) == ATSPI_ROLE_DESKTOP_FRAME;
            if (desktop) g_object_unref(desktop);
            return up;
          },
          10000, 50)) {
    throw std::runtime_error("the accessibility registry did not answer: " + launcher_->output());
  }
}

AccessibilitySession::~AccessibilitySession() {
  // The library lets go of the accessibility bus while it still runs; then the launcher stops
  // before the session bus it is connected to.
  atspi_exit();
  launcher_.reset();
  bus_.reset();
}

std::vector<std::string> AccessibilitySession::environment() const {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    // rfind(prefix, 0) == 0 tests whether the entry starts with the prefix. Old entries are
    // dropped, not just followed by new ones, because a lookup takes the first of two equal names.
    if (entry.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0 || entry.rfind("NO_AT_BRIDGE=", 0) == 0 ||
        entry.rfind("AT_SPI_BUS_ADDRESS=", 0) == 0) {
      continue;
    }
    env.push_back(entry);
  }
  env.push_back("DBUS_SESSION_BUS_ADDRESS=" + address_);
  if (!a11yAddress_.empty()) env.push_back("AT_SPI_BUS_ADDRESS=" + a11yAddress_);
  return env;
}

// After a timeout the node is null, so test it with its bool operator. pid must be the process
// that joins the bus itself, not a wrapper that starts it as a child.
AccessibleNode AccessibilitySession::waitForApplication(pid_t pid, int timeoutMs) const {
  AccessibleNode app;
  waitUntil(
      [&] {
        AccessibleNode desktop(atspi_get_desktop(0));
        for (const AccessibleNode& candidate : desktop.children()) {
          if (static_cast<pid_t>(atspi_accessible_get_process_id(candidate.get(), nullptr)) ==
              pid) {
            // The copy takes its own reference, so app stays valid when the list of children is
            // destroyed.
            app = candidate;
            return true;
          }
        }
        return false;
      },
      timeoutMs, 100);
  return app;
}

}  // namespace testing_support
