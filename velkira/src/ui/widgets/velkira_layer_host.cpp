#include "velkira/src/ui/widgets/velkira_layer_host.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <algorithm>

#include "platform/async/main_context.h"
#include "velkira/src/ui/widgets/velkira_drop_downs.h"
#include "velkira/src/ui/widgets/velkira_text_area_ring.h"
#include "velkira/src/ui/widgets/velkira_typed_text.h"

namespace {

// The first widget inside root that can take the focus, depth first.
Gtk::Widget* firstFocusable(Gtk::Widget& root) {
  if (root.get_can_focus() && root.is_sensitive() && root.get_visible()) return &root;
  if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
    for (Gtk::Widget* child : container->get_children()) {
      if (Gtk::Widget* found = firstFocusable(*child)) return found;
    }
  }
  return nullptr;
}

constexpr const char* kHoldsKeyboard = "velkira-holds-keyboard";

// Forgets, from widget up to and including stop, which child each container
// last had the focus in: a Tab from there starts again at the first control.
void clearFocusChain(GtkWidget* widget, GtkWidget* stop) {
  for (GtkWidget* w = widget; w; w = gtk_widget_get_parent(w)) {
    if (GTK_IS_CONTAINER(w)) gtk_container_set_focus_child(GTK_CONTAINER(w), nullptr);
    if (w == stop) return;
  }
}

// Whether widget is part of a drop-down list (GtkComboBox).
bool inDropDown(GtkWidget* widget) {
  for (GtkWidget* w = widget; w; w = gtk_widget_get_parent(w)) {
    if (GTK_IS_COMBO_BOX(w)) return true;
  }
  return false;
}

// Every host alive, oldest first (UI thread only).
std::vector<VelkiraLayerHost*>& liveHosts() {
  static std::vector<VelkiraLayerHost*> hosts;
  return hosts;
}

}  // namespace

VelkiraLayerHost::VelkiraLayerHost() : toasts_(std::make_shared<VelkiraToastController>()) {
  VelkiraDropDowns::install();
  VelkiraTextAreaRing::install();
  liveHosts().push_back(this);
  get_style_context()->add_class("velkira-layer-host");
  add_overlay(toastView_);
  toastSubscription_ = toasts_->addListener(
      [this](const std::optional<VelkiraToastMessage>&,
             const std::optional<VelkiraToastMessage>& next) { toastView_.show(next); });
}

VelkiraLayerHost::~VelkiraLayerHost() {
  auto& hosts = liveHosts();
  hosts.erase(std::remove(hosts.begin(), hosts.end(), this), hosts.end());
  keyConnection_.disconnect();
  focusConnection_.disconnect();
  alive_.reset();
  toastSubscription_.cancel();
  toasts_->dispose();
  // Open layers complete as dismissed, after the window is gone: whoever
  // awaits them checks that its widget still exists before touching it.
  for (auto& layer : layers_) {
    if (layer->closed()) continue;
    auto onClosed = std::move(layer->onClosed_);
    layer->closed_ = true;
    if (onClosed) platform::scheduleMicrotask(std::move(onClosed));
  }
}

void VelkiraLayerHost::setContent(Gtk::Widget& content) {
  if (get_child()) remove();
  add(content);
  content.show();
}

VelkiraLayerHost* VelkiraLayerHost::of(Gtk::Widget& widget) {
  for (Gtk::Widget* w = &widget; w; w = w->get_parent()) {
    if (auto* host = dynamic_cast<VelkiraLayerHost*>(w)) return host;
  }
  return nullptr;
}

VelkiraLayerHost* VelkiraLayerHost::shown() {
  const auto& hosts = liveHosts();
  for (auto it = hosts.rbegin(); it != hosts.rend(); ++it) {
    if ((*it)->get_mapped()) return *it;
  }
  return nullptr;
}

void VelkiraLayerHost::pushLayer(std::unique_ptr<VelkiraModalLayer> layer) {
  VelkiraModalLayer& added = *layer;
  added.opener_ = VelkiraFocusReturn::ofWindow(*this);
  holdKeyboard(added);
  layers_.push_back(std::move(layer));
  add_overlay(added);
  // A toast stays above every layer: shown from a sheet ("Archivo guardado"),
  // it would otherwise lie under that sheet's scrim, dimmed with the window.
  reorder_overlay(toastView_, -1);
  added.show();
  if (Gtk::Widget* focus = firstFocusable(added.surface())) {
    focus->grab_focus();
  } else {
    // Nothing inside takes the keyboard: the layer holds it itself, so that
    // no key reaches what stands behind it.
    focusInto(added);
  }
}

void VelkiraLayerHost::holdKeyboard(Gtk::Widget& overlayChild) {
  g_object_set_data(G_OBJECT(overlayChild.gobj()), kHoldsKeyboard, GINT_TO_POINTER(1));
}

Gtk::Widget* VelkiraLayerHost::keyboardHolder() {
  std::vector<Gtk::Widget*> children = get_children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    Gtk::Widget* child = *it;
    if (child == get_child() || !child->get_visible()) continue;
    if (!g_object_get_data(G_OBJECT(child->gobj()), kHoldsKeyboard)) continue;
    if (auto* layer = dynamic_cast<VelkiraModalLayer*>(child); layer && layer->closed()) continue;
    return child;
  }
  return nullptr;
}

bool VelkiraLayerHost::standsIn(GtkWidget* widget, Gtk::Widget& holder) {
  GtkWidget* target = holder.gobj();
  for (GtkWidget* w = widget; w;) {
    if (w == target) return true;
    if (GTK_IS_POPOVER(w)) {
      w = gtk_popover_get_relative_to(GTK_POPOVER(w));
    } else if (GTK_IS_MENU(w)) {
      w = gtk_menu_get_attach_widget(GTK_MENU(w));
    } else {
      w = gtk_widget_get_parent(w);
    }
  }
  return false;
}

void VelkiraLayerHost::focusInto(Gtk::Widget& holder) {
  if (focusHolder_ == &holder && holderFocus_.widget() && standsIn(holderFocus_.widget(), holder) &&
      holderFocus_.restore()) {
    return;
  }
  GtkWidget* focus = nullptr;
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
    if (Gtk::Widget* f = window->get_focus()) focus = f->gobj();
  }
  if (focus && standsIn(focus, holder)) return;
  gtk_container_set_focus_child(GTK_CONTAINER(holder.gobj()), nullptr);
  if (holder.child_focus(Gtk::DIR_TAB_FORWARD)) return;
  holder.set_can_focus(true);
  holder.grab_focus();
}

void VelkiraLayerHost::closeLayer(VelkiraModalLayer& layer) {
  auto it = std::find_if(layers_.begin(), layers_.end(),
                         [&](const auto& owned) { return owned.get() == &layer; });
  if (it == layers_.end()) return;
  std::unique_ptr<VelkiraModalLayer> owned = std::move(*it);
  layers_.erase(it);
  VelkiraFocusReturn opener = std::move(owned->opener_);
  owned->hide();
  Gtk::Container::remove(*owned);
  // The focus goes back to the control that opened the layer, unless
  // another layer is still in front of it; a control that went away leaves
  // the focus to the layer in front, or to the shell.
  Gtk::Widget* holder = keyboardHolder();
  const bool openerInFront = opener.widget() && (!holder || standsIn(opener.widget(), *holder));
  if (!(openerInFront && opener.restore()) && holder) focusInto(*holder);
  // The layer may be closing from inside one of its own handlers: it is
  // destroyed after the current step, not under the handler's feet.
  VelkiraModalLayer* raw = owned.release();
  platform::scheduleMicrotask([raw] { delete raw; });
  raw->markClosed();
}

std::vector<VelkiraModalLayer*> VelkiraLayerHost::layers() const {
  std::vector<VelkiraModalLayer*> out;
  for (const auto& layer : layers_) out.push_back(layer.get());
  return out;
}

VelkiraModalLayer* VelkiraLayerHost::topLayer() const {
  return layers_.empty() ? nullptr : layers_.back().get();
}

void VelkiraLayerHost::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  Gtk::Overlay::on_hierarchy_changed(previousToplevel);
  keyConnection_.disconnect();
  focusConnection_.disconnect();
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (!window || !window->get_is_toplevel()) return;
  // Before the window's own handler, while the control losing the focus is
  // still the window's focus; the settling runs after the current step,
  // ahead of the screens' own reactions to a lost focus.
  focusConnection_ = window->signal_set_focus().connect(
      sigc::mem_fun(*this, &VelkiraLayerHost::onSetFocus), false);
  // Before the window's own handling: the focused widget and the shortcuts
  // never see an Escape that closes a layer.
  keyConnection_ = window->signal_key_press_event().connect(
      sigc::mem_fun(*this, &VelkiraLayerHost::onKeyPress), false);
}

bool VelkiraLayerHost::on_get_child_position(Gtk::Widget* widget, Gdk::Rectangle& allocation) {
  if (widget != &toastView_) return Gtk::Overlay::on_get_child_position(widget, allocation);
  // The toast's wrapping text makes GTK's own placement ask for its height
  // at its narrowest, several times what it shows at the window's width; the
  // overlay's input window took that whole band, and the clicks on whatever
  // stood above the toast with it. Placed at the width it is shown at, the
  // window is the toast's bar alone (GTK keeps the margins outside it). It
  // floats above what stands at the bottom of the content.
  const int width = get_allocated_width();
  int minimum = 0, natural = 0;
  toastView_.get_preferred_height_for_width(width, minimum, natural);
  int above = std::clamp(toastClearance(), 0, get_allocated_height());
  // Over a bottom sheet it floats above the sheet (allocated before it, the
  // toast being the last layer), whose own buttons stay in reach.
  VelkiraModalLayer* top = topLayer();
  if (top && top->kind() == VelkiraModalLayer::Kind::bottomSheet) {
    int x = 0, sheetTop = 0;
    if (top->surface().translate_coordinates(*this, 0, 0, x, sheetTop)) {
      above = std::clamp(get_allocated_height() - sheetTop, above,
                         std::max(above, get_allocated_height() - natural));
    }
  }
  const int height = std::min(natural, get_allocated_height() - above);
  allocation.set_x(0);
  allocation.set_y(get_allocated_height() - above - height);
  allocation.set_width(width);
  allocation.set_height(height);
  return true;
}

bool VelkiraLayerHost::on_focus(Gtk::DirectionType direction) {
  Gtk::Widget* holder = keyboardHolder();
  if (!holder) return Gtk::Overlay::on_focus(direction);
  // Tab and Shift+Tab go round inside the holder: past its last control the
  // focus comes back to its first one, never to what stands behind it.
  if (holder->child_focus(direction)) return true;
  if (direction != Gtk::DIR_TAB_FORWARD && direction != Gtk::DIR_TAB_BACKWARD) return false;
  GtkWidget* focus = nullptr;
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
    if (Gtk::Widget* f = window->get_focus()) focus = f->gobj();
  }
  if (focus && standsIn(focus, *holder)) {
    clearFocusChain(gtk_widget_get_parent(focus), holder->gobj());
  } else {
    gtk_container_set_focus_child(GTK_CONTAINER(holder->gobj()), nullptr);
  }
  holder->child_focus(direction);
  return true;
}

void VelkiraLayerHost::onSetFocus(Gtk::Widget* focus) {
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (!window) return;
  if (!focus) {
    if (Gtk::Widget* losing = window->get_focus()) fallen_ = VelkiraFocusReturn(losing);
  } else if (Gtk::Widget* holder = keyboardHolder(); holder && standsIn(focus->gobj(), *holder)) {
    holderFocus_ = VelkiraFocusReturn(focus);
    focusHolder_ = holder;
    return;
  } else if (!holder) {
    return;
  }
  if (settlePending_) return;
  settlePending_ = true;
  std::weak_ptr<int> alive = alive_;
  platform::scheduleMicrotask([this, alive] {
    if (alive.expired()) return;
    settlePending_ = false;
    settleFocus();
  });
}

void VelkiraLayerHost::settleFocus() {
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  VelkiraFocusReturn fallen = std::move(fallen_);
  if (!window || !window->get_is_toplevel()) return;
  Gtk::Widget* focus = window->get_focus();
  if (Gtk::Widget* holder = keyboardHolder()) {
    // Nothing behind the holder keeps the focus.
    if (focus && standsIn(focus->gobj(), *holder)) return;
    if (fallen.widget() && standsIn(fallen.widget(), *holder) && fallen.restore()) return;
    focusInto(*holder);
    return;
  }
  // A drop-down whose list closed on a choice (and was refilled by it) lets
  // the focus fall to nothing while it is still there: the focus goes back
  // to it. A focus unset on purpose, or whose control went away, is left to
  // the shell.
  if (!focus && fallen.widget() && inDropDown(fallen.widget())) fallen.restore();
}

bool VelkiraLayerHost::onKeyPress(GdkEventKey* event) {
  if (event->keyval != GDK_KEY_Escape || layers_.empty()) return false;
  VelkiraModalLayer& top = *layers_.back();
  // The focused control inside the layer, and its parents there, take the
  // key first: a search with text clears on it (the next Escape closes).
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  Gtk::Widget* focus = window ? window->get_focus() : nullptr;
  if (focus && standsIn(focus->gobj(), top) &&
      gtk_window_propagate_key_event(window->gobj(), event)) {
    return true;
  }
  // What was typed is not thrown away: the layer stays open with it, and
  // the key goes no further (no call shortcut acts behind a layer). Its
  // cancel and close buttons still close it.
  if (VelkiraTypedText::within(top.surface())) return true;
  top.dismiss();
  return true;
}
