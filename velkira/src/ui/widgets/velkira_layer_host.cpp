#include "velkira/src/ui/widgets/velkira_layer_host.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "platform/async/main_context.h"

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

// Every host alive, oldest first (UI thread only).
std::vector<VelkiraLayerHost*>& liveHosts() {
  static std::vector<VelkiraLayerHost*> hosts;
  return hosts;
}

}  // namespace

VelkiraLayerHost::VelkiraLayerHost() : toasts_(std::make_shared<VelkiraToastController>()) {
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
  layers_.push_back(std::move(layer));
  add_overlay(added);
  // A toast stays above every layer: shown from a sheet ("Archivo guardado"),
  // it would otherwise lie under that sheet's scrim, dimmed with the window.
  reorder_overlay(toastView_, -1);
  added.show();
  if (Gtk::Widget* focus = firstFocusable(added.surface())) focus->grab_focus();
}

void VelkiraLayerHost::closeLayer(VelkiraModalLayer& layer) {
  auto it = std::find_if(layers_.begin(), layers_.end(),
                         [&](const auto& owned) { return owned.get() == &layer; });
  if (it == layers_.end()) return;
  std::unique_ptr<VelkiraModalLayer> owned = std::move(*it);
  layers_.erase(it);
  owned->hide();
  Gtk::Container::remove(*owned);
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
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (!window || !window->get_is_toplevel()) return;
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

bool VelkiraLayerHost::onKeyPress(GdkEventKey* event) {
  if (event->keyval != GDK_KEY_Escape || layers_.empty()) return false;
  layers_.back()->dismiss();
  return true;
}
