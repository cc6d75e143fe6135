#pragma once
// The window's layers: one Gtk::Overlay with the content at the bottom, the
// modal layers (dialogs, bottom sheets) above it, the last opened topmost,
// and the toast over them all (above a bottom sheet, not on its buttons).
// Toasts and modals find the host of the widget they are shown from by
// walking its parents. Escape goes to the topmost modal layer before any
// other handler of the window sees it: the focused control inside takes it
// first (a search with text clears), then the layer closes, unless its
// fields hold typed text (VelkiraTypedText), which it keeps.
//
// The keyboard follows the layers. The topmost modal layer or side sheet
// holds it: Tab and Shift+Tab go round inside it, and a focus that lands
// behind it (a control there taking it, or the focused control going away)
// is brought back in. When a layer closes, the focus goes back to the
// control that opened it while that control is still there. A drop-down
// whose list closed on a choice keeps the focus; a focus whose control went
// away is left to the shell.
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include <memory>
#include <vector>

#include "platform/async/subscription.h"
#include "velkira/src/ui/widgets/velkira_focus_return.h"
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

  // Marks a child of this overlay (a side sheet) as holding the keyboard
  // while it stands there, as a modal layer does.
  static void holdKeyboard(Gtk::Widget& overlayChild);
  // The topmost child holding the keyboard now (a modal layer or a side
  // sheet), or none.
  Gtk::Widget* keyboardHolder();
  // Whether widget stands inside holder (a popover or a menu counts as
  // standing where it is attached).
  static bool standsIn(GtkWidget* widget, Gtk::Widget& holder);
  // Moves the focus into holder: to where it last was inside it while that
  // control is there, else to its first control in Tab order, else to the
  // holder itself.
  void focusInto(Gtk::Widget& holder);

 protected:
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;
  bool on_get_child_position(Gtk::Widget* widget, Gdk::Rectangle& allocation) override;
  bool on_focus(Gtk::DirectionType direction) override;
  // The height at the bottom of the content that a toast floats above (a
  // bottom navigation bar, which stays in reach while the toast shows).
  virtual int toastClearance() const { return 0; }

 private:
  bool onKeyPress(GdkEventKey* event);
  void onSetFocus(Gtk::Widget* focus);
  void settleFocus();

  std::shared_ptr<VelkiraToastController> toasts_;
  VelkiraToastView toastView_;
  std::vector<std::unique_ptr<VelkiraModalLayer>> layers_;
  sigc::connection keyConnection_;
  sigc::connection focusConnection_;
  // The control whose focus fell away (to nothing), until the focus settles.
  VelkiraFocusReturn fallen_;
  // The last focus inside the keyboard's holder, and that holder.
  VelkiraFocusReturn holderFocus_;
  Gtk::Widget* focusHolder_ = nullptr;
  bool settlePending_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  platform::Subscription toastSubscription_;
};
