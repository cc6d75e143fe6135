#pragma once
// The window's layers: one Gtk::Overlay with the content at the bottom, the
// modal layers (dialogs, bottom sheets) above it, the last opened topmost,
// and the toast over them all (above a bottom sheet, not on its buttons).
// Toasts and modals find the host of the widget they are shown from by
// walking its parents. Escape closes the topmost modal layer before any other
// handler of the window sees the key.
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include <memory>
#include <vector>

#include "platform/async/subscription.h"
#include "velkira/src/ui/widgets/velkira_modal_layer.h"
#include "velkira/src/ui/widgets/velkira_toast_controller.h"
#include "velkira/src/ui/widgets/velkira_toast_view.h"

class VelkiraLayerHost : public Gtk::Overlay {
 public:
  VelkiraLayerHost();
  ~VelkiraLayerHost() override;

  // The content under every layer (not owned).
  void setContent(Gtk::Widget& content);

  // The host a widget stands in (the widget itself when it is one), or none.
  static VelkiraLayerHost* of(Gtk::Widget& widget);
  // The host of the window shown last (mapped now), or none: where a message
  // goes whose widget has left the window (a screen closed while it saved).
  static VelkiraLayerHost* shown();

  VelkiraToastController& toasts() { return *toasts_; }
  VelkiraToastView& toastView() { return toastView_; }

  // Adds a layer on top and moves the keyboard focus into it; the host owns it.
  void pushLayer(std::unique_ptr<VelkiraModalLayer> layer);
  // Takes the layer away (it is destroyed after the current step) and runs
  // its closed callback.
  void closeLayer(VelkiraModalLayer& layer);
  std::vector<VelkiraModalLayer*> layers() const;
  VelkiraModalLayer* topLayer() const;

 protected:
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;
  bool on_get_child_position(Gtk::Widget* widget, Gdk::Rectangle& allocation) override;
  // The height at the bottom of the content that a toast floats above (a
  // bottom navigation bar, which stays in reach while the toast shows).
  virtual int toastClearance() const { return 0; }

 private:
  bool onKeyPress(GdkEventKey* event);

  std::shared_ptr<VelkiraToastController> toasts_;
  VelkiraToastView toastView_;
  std::vector<std::unique_ptr<VelkiraModalLayer>> layers_;
  sigc::connection keyConnection_;
  platform::Subscription toastSubscription_;
};
